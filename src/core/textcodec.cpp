#include "core/textcodec.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace larnowe {

namespace {

using Byte = unsigned char;

// Windows-1252 0x80..0x9F; the five unassigned bytes keep their own value as
// C1 code points so that decoding is total and encoding its exact inverse.
constexpr std::array<char32_t, 32> kCp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

constexpr char32_t cp1252ToCodePoint(Byte b) {
    return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
}

// The Windows-1252 byte for a code point, or -1.
int codePointToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == cp)
            return static_cast<int>(0x80 + i);
    return -1;
}

struct Utf8Bytes final {
    std::array<char, 4> bytes{};
    int size = 0;
};

constexpr Utf8Bytes toUtf8(char32_t cp) {
    Utf8Bytes u;
    if (cp < 0x80) {
        u.bytes[0] = static_cast<char>(cp);
        u.size = 1;
    } else if (cp < 0x800) {
        u.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
        u.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
        u.size = 2;
    } else {
        // Windows-1252 needs nothing beyond the Basic Multilingual Plane.
        u.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
        u.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        u.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
        u.size = 3;
    }
    return u;
}

constexpr std::array<Utf8Bytes, 128> kCp1252HighUtf8 = [] {
    std::array<Utf8Bytes, 128> t{};
    for (int b = 0; b < 128; ++b)
        t[b] = toUtf8(cp1252ToCodePoint(static_cast<Byte>(0x80 + b)));
    return t;
}();

bool isCont(Byte b) {
    return (b & 0xC0) == 0x80;
}

// Length (1..4) of the well-formed sequence at p, with its code point; 0 when
// ill-formed. Second-byte ranges exclude overlongs (E0, F0), surrogates (ED)
// and code points past U+10FFFF (F4).
int decodeUtf8(const Byte* p, const Byte* end, char32_t& cp) {
    const Byte b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    int len = 0;
    Byte lo = 0x80;
    Byte hi = 0xBF;
    if (b0 < 0xC2) {
        return 0;
    } else if (b0 < 0xE0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 < 0xF0) {
        len = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 < 0xF5) {
        len = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (end - p < len || p[1] < lo || p[1] > hi)
        return 0;
    for (int i = 1; i < len; ++i) {
        if (!isCont(p[i]))
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    return len;
}

// Bytes from p up to the first one with the high bit set.
const Byte* skipAscii(const Byte* p, const Byte* end) {
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if ((w & 0x8080808080808080ull) != 0)
            break;
        p += 8;
    }
    while (p < end && *p < 0x80)
        ++p;
    return p;
}

const Byte* bytesOf(std::string_view s) {
    return reinterpret_cast<const Byte*>(s.data());
}

// Walks UTF-8 text and calls onChar(cp, sequence) for each non-ASCII code
// point, onAscii(run) for runs of ASCII. False at the first ill-formed byte or
// when a callback returns false.
template <typename Ascii, typename Char>
bool walkUtf8(std::string_view s, Ascii onAscii, Char onChar) {
    const Byte* p = bytesOf(s);
    const Byte* end = p + s.size();
    while (p < end) {
        const Byte* run = skipAscii(p, end);
        if (run != p)
            onAscii(reinterpret_cast<const char*>(p), static_cast<std::size_t>(run - p));
        p = run;
        if (p == end)
            break;
        char32_t cp = 0;
        const int len = decodeUtf8(p, end, cp);
        if (len == 0 || !onChar(cp))
            return false;
        p += len;
    }
    return true;
}

// Code points of utf8 when Windows-1252 holds them all (one byte each).
std::optional<std::size_t> cp1252Size(std::string_view utf8) {
    std::size_t n = 0;
    const bool ok = walkUtf8(
        utf8, [&](const char*, std::size_t len) { n += len; },
        [&](char32_t cp) {
            ++n;
            return codePointToCp1252(cp) >= 0;
        });
    return ok ? std::optional<std::size_t>(n) : std::nullopt;
}

} // namespace

bool isStrictUtf8(std::string_view bytes) {
    return walkUtf8(
        bytes, [](const char*, std::size_t) {}, [](char32_t) { return true; });
}

std::size_t countCodePoints(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8)
        n += !isCont(static_cast<Byte>(c));
    return n;
}

std::string decodeForDisplay(std::string_view bytes, TextEncoding enc) {
    if (enc == TextEncoding::Utf8)
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    const Byte* p = bytesOf(bytes);
    const Byte* end = p + bytes.size();
    while (p < end) {
        const Byte* run = skipAscii(p, end);
        out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(run - p));
        for (p = run; p < end && *p >= 0x80; ++p) {
            const Utf8Bytes& u = kCp1252HighUtf8[*p - 0x80];
            out.append(u.bytes.data(), static_cast<std::size_t>(u.size));
        }
    }
    return out;
}

std::optional<std::string> encodeFromDisplay(std::string_view utf8, TextEncoding enc) {
    if (enc == TextEncoding::Utf8)
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    const bool ok = walkUtf8(
        utf8, [&](const char* run, std::size_t len) { out.append(run, len); },
        [&](char32_t cp) {
            const int b = codePointToCp1252(cp);
            if (b < 0)
                return false;
            out.push_back(static_cast<char>(b));
            return true;
        });
    if (!ok)
        return std::nullopt;
    return out;
}

TextEncoding chooseEncoding(const RecipeFields& raw) {
    for (int i = 0; i < kRecipeFieldCount; ++i)
        if (!isStrictUtf8(fieldAt(raw, i)))
            return TextEncoding::Windows1252;
    return TextEncoding::Utf8;
}

DisplayRecipe decodeRecipeForDisplay(const RecipeFields& raw) {
    DisplayRecipe d;
    d.encoding = chooseEncoding(raw);
    for (int i = 0; i < kRecipeFieldCount; ++i)
        fieldAt(d.text, i) = decodeForDisplay(fieldAt(raw, i), d.encoding);
    return d;
}

EncodedRecipe encodeRecipeFromDisplay(const RecipeFields& display, TextEncoding enc) {
    EncodedRecipe e;
    e.encoding = enc;
    if (enc == TextEncoding::Windows1252) {
        for (int i = 0; i < kRecipeFieldCount && !e.switchedToUtf8; ++i) {
            std::optional<std::string> bytes = encodeFromDisplay(fieldAt(display, i), enc);
            if (bytes)
                fieldAt(e.bytes, i) = std::move(*bytes);
            else
                e.switchedToUtf8 = true;
        }
    }
    if (enc == TextEncoding::Utf8 || e.switchedToUtf8) {
        e.encoding = TextEncoding::Utf8;
        e.bytes = display;
    }
    e.dateLoadable = e.bytes.date.size() <= kDateMaxBytes;
    return e;
}

std::size_t encodedSize(std::string_view utf8, TextEncoding enc) {
    if (enc == TextEncoding::Windows1252)
        if (const std::optional<std::size_t> n = cp1252Size(utf8))
            return *n;
    return utf8.size();
}

bool dateFits(std::string_view utf8Date, TextEncoding enc) {
    return countCodePoints(utf8Date) <= kDateMaxChars &&
           encodedSize(utf8Date, enc) <= kDateMaxBytes;
}

bool dateEditAccepted(std::string_view oldUtf8Date, std::string_view newUtf8Date,
                      TextEncoding enc) {
    // Measure both in the encoding the new text will be written in.
    const TextEncoding written =
        enc == TextEncoding::Windows1252 && !cp1252Size(newUtf8Date) ? TextEncoding::Utf8 : enc;
    return lengthEditAccepted(countCodePoints(newUtf8Date), countCodePoints(oldUtf8Date),
                              kDateMaxChars) &&
           lengthEditAccepted(encodedSize(newUtf8Date, written), encodedSize(oldUtf8Date, written),
                              kDateMaxBytes);
}

} // namespace larnowe
