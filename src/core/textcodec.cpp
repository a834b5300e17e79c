/*
 * Converts recipe text between stored bytes and UTF-8 display text, where the stored bytes are
 * either UTF-8 or Windows-1252. Decoding looks high bytes up in a table of ready-made UTF-8
 * sequences, while encoding, measuring and the fit test share one walker that copies or counts
 * ASCII in runs and hands over other characters singly. Encoding stops at the first character that
 * is ill-formed or has no Windows-1252 byte. The encoding is chosen once from all the raw fields,
 * then passed in by the caller, as nothing here keeps state between calls.
 */
#include "core/textcodec.h"

#include <array>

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
    // U+0080 to U+009F must go through the table: U+0081 is found at index 1 and gives 0x81, but
    // U+0080 gives -1 because byte 0x80 belongs to U+20AC.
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
        // U+00E9 becomes C3 A9: the top bits, 3, go into the lead byte and the low six, 0x29, into
        // the continuation byte.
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

// Indexed by byte minus 0x80 and built at compile time. Entry 0 holds E2 82 AC, the three bytes of
// U+20AC.
constexpr std::array<Utf8Bytes, 128> kCp1252HighUtf8 = [] {
    std::array<Utf8Bytes, 128> t{};
    for (int b = 0; b < 128; ++b)
        t[b] = toUtf8(cp1252ToCodePoint(static_cast<Byte>(0x80 + b)));
    return t;
}();

// Walks UTF-8 text and calls onChar(cp) for each non-ASCII code point,
// onAscii(run, length) for runs of ASCII. False at the first ill-formed byte
// or when onChar returns false.
template <typename Ascii, typename Char>
bool walkUtf8(std::string_view s, Ascii onAscii, Char onChar) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t run = asciiRunLength(s, i);
        if (run != 0)
            onAscii(s.data() + i, run);
        i += run;
        if (i == s.size())
            break;
        // The run ended before the end of the text, so this byte is not ASCII and a valid sequence
        // here has two to four bytes.
        const Utf8Char c = decodeUtf8(s, i);
        if (c.length == 0 || !onChar(c.codePoint))
            return false;
        i += static_cast<std::size_t>(c.length);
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

bool inCp1252(char32_t codePoint) {
    return codePointToCp1252(codePoint) >= 0;
}

bool holdsInCp1252(std::string_view utf8) {
    return cp1252Size(utf8).has_value();
}

std::string decodeForDisplay(std::string_view bytes, TextEncoding enc) {
    if (enc == TextEncoding::Utf8)
        return std::string(bytes);
    std::string out;
    // Only a lower bound: each byte from 0x80 up grows to two or three.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t run = asciiRunLength(bytes, i);
        out.append(bytes.substr(i, run));
        // Takes the whole stretch of high bytes, so each outer pass consumes at least one byte
        // even when the ASCII run is empty.
        for (i += run; i < bytes.size() && static_cast<Byte>(bytes[i]) >= 0x80; ++i) {
            const Utf8Bytes& u = kCp1252HighUtf8[static_cast<Byte>(bytes[i]) - 0x80];
            out.append(u.bytes.data(), static_cast<std::size_t>(u.size));
        }
    }
    return out;
}

bool appendCp1252(std::string_view utf8, std::string& out) {
    return walkUtf8(
        utf8, [&](const char* run, std::size_t len) { out.append(run, len); },
        [&](char32_t cp) {
            const int b = codePointToCp1252(cp);
            if (b < 0)
                return false;
            out.push_back(static_cast<char>(b));
            return true;
        });
}

std::optional<std::string> encodeFromDisplay(std::string_view utf8, TextEncoding enc) {
    if (enc == TextEncoding::Utf8)
        return std::string(utf8);
    std::string out;
    // Enough for the whole result, since each character shrinks to one byte or stays at one.
    out.reserve(utf8.size());
    if (!appendCp1252(utf8, out))
        return std::nullopt;
    return out;
}

TextEncoding chooseEncoding(const RecipeFields& raw) {
    for (int i = 0; i < kRecipeFieldCount; ++i)
        if (!isStrictUtf8(fieldAt(raw, i)))
            return TextEncoding::Windows1252;
    return TextEncoding::Utf8;
}

std::size_t encodedSize(std::string_view utf8, TextEncoding enc) {
    // U+00E9 followed by U+20AC counts 2 here against 5 in UTF-8; adding U+03A9, which has no
    // byte, makes it 7.
    if (enc == TextEncoding::Windows1252)
        if (const std::optional<std::size_t> n = cp1252Size(utf8))
            return *n;
    return utf8.size();
}

} // namespace larnowe
