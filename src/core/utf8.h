#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The one UTF-8 decoder: the codec, the typing rules and the printer text
// stream all split text into characters with it, so they agree on where a
// character starts and ends.

namespace larnowe {

struct Utf8Char final {
    char32_t codePoint = 0;
    // Bytes of the sequence, 1 to 4; 0 when the bytes at that place are not a
    // well-formed one.
    int length = 0;
};

// The character whose sequence starts at byte `at` (< text.size()). Strict:
// an overlong form, a surrogate (U+D800..U+DFFF), anything above U+10FFFF, a
// sequence cut short and a stray continuation byte are all ill-formed.
Utf8Char decodeUtf8(std::string_view text, std::size_t at);

// Bytes of the character at `at`: its sequence, or 1 for a byte that starts
// no well-formed sequence, which counts as a character of its own.
inline std::size_t utf8CharLength(std::string_view text, std::size_t at) {
    const int length = decodeUtf8(text, at).length;
    return length > 0 ? static_cast<std::size_t>(length) : 1;
}

// Bytes from `at` up to the first one that is not ASCII, or to the end.
std::size_t asciiRunLength(std::string_view text, std::size_t at);

// Well-formed UTF-8 throughout.
bool isStrictUtf8(std::string_view bytes);

// Code points in UTF-8 text (the count of bytes that are not continuation
// bytes, which equals the code points for well-formed text).
std::size_t countCodePoints(std::string_view utf8);

// UTF-16 code units of well-formed UTF-8 text.
std::uint64_t utf16Length(std::string_view utf8);

inline constexpr bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where a piece of well-formed UTF-8 text that starts at `from` and holds at
// least `size` bytes may end when the text goes into a text widget piece by
// piece: at the start of a character, and never between the CR and the LF of
// a line end, which the widget would take as two line breaks. The pieces then
// show what the whole text shows. text.size() when less than that is left.
std::size_t pieceEnd(std::string_view text, std::size_t from, std::size_t size);
// The same, but after the first line break at or past `size`, so that the
// next piece starts a line of its own: text put at the end of a line lays the
// whole line out again, which for one long line would be once per piece. A
// line longer than a piece goes in whole.
std::size_t pieceEndAtLineBreak(std::string_view text, std::size_t from, std::size_t size);

} // namespace larnowe
