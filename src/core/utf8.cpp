#include "core/utf8.h"

#include "core/check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace larnowe {

// Second-byte ranges exclude the overlong forms (E0, F0), the surrogates (ED)
// and the code points past U+10FFFF (F4).
Utf8Char decodeUtf8(std::string_view text, std::size_t at) {
    LARNOWE_ASSERT(at < text.size());
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80)
        return {b0, 1};
    int length = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    // Below 0xC2: a continuation byte or an overlong two-byte lead; from 0xF5
    // on: beyond U+10FFFF.
    if (b0 < 0xC2 || b0 >= 0xF5)
        return {};
    if (b0 < 0xE0) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 < 0xF0) {
        length = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else {
        length = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    }
    if (text.size() - at < static_cast<std::size_t>(length) || byte(1) < lo || byte(1) > hi)
        return {};
    for (int i = 1; i < length; ++i) {
        if (!isUtf8Continuation(static_cast<char>(byte(i))))
            return {};
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    return {cp, length};
}

// Eight bytes at a time while none has its high bit set.
std::size_t asciiRunLength(std::string_view text, std::size_t at) {
    std::size_t i = at;
    while (text.size() - i >= 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        if ((w & 0x8080808080808080ull) != 0)
            break;
        i += 8;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i - at;
}

bool isStrictUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        i += asciiRunLength(bytes, i);
        if (i == bytes.size())
            break;
        const int length = decodeUtf8(bytes, i).length;
        if (length == 0)
            return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

std::size_t countCodePoints(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8)
        n += !isUtf8Continuation(c);
    return n;
}

std::uint64_t utf16Length(std::string_view utf8) {
    std::uint64_t units = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        // A lead byte starts one character; one of four bytes is beyond the
        // Basic Multilingual Plane and takes a surrogate pair.
        if (!isUtf8Continuation(c))
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::size_t pieceEnd(std::string_view text, std::size_t from, std::size_t size) {
    LARNOWE_ASSERT(from <= text.size());
    std::size_t end = from + std::max<std::size_t>(size, 1);
    while (end < text.size() &&
           (isUtf8Continuation(text[end]) || (text[end] == '\n' && text[end - 1] == '\r')))
        ++end;
    return std::min(end, text.size());
}

std::size_t pieceEndAtLineBreak(std::string_view text, std::size_t from, std::size_t size) {
    const std::size_t at = pieceEnd(text, from, size);
    if (at >= text.size())
        return text.size();
    const std::size_t brk = text.find_first_of("\r\n", at - 1);
    if (brk == std::string_view::npos)
        return text.size();
    if (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n')
        return brk + 2;
    return brk + 1;
}

} // namespace larnowe
