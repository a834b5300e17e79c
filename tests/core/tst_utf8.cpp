#include "core/utf8.h"

#include <gtest/gtest.h>
#include <string>

using namespace larnowe;
using namespace std::string_literals;

namespace {

// One sequence each: what the decoder makes of it, and so what the codec, the
// typing rules and the printer text stream all take as one character.
struct FormCase {
    const char* name;
    std::string bytes;
    char32_t codePoint; // when well-formed
    int length;         // 0: ill-formed
};

void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

class Utf8Form : public ::testing::TestWithParam<FormCase> {};

TEST_P(Utf8Form, DecodesOnlyWellFormedSequences) {
    const FormCase& c = GetParam();
    const Utf8Char got = decodeUtf8(c.bytes, 0);
    EXPECT_EQ(got.length, c.length);
    if (c.length > 0) {
        EXPECT_EQ(got.codePoint, c.codePoint);
    }
    // An ill-formed sequence is one character per byte.
    EXPECT_EQ(utf8CharLength(c.bytes, 0), c.length > 0 ? std::size_t(c.length) : 1u);
    const bool whole = c.length == int(c.bytes.size());
    EXPECT_EQ(isStrictUtf8(c.bytes), whole);
    // The same after a run of ASCII long enough for the word-at-a-time scan.
    EXPECT_EQ(isStrictUtf8("0123456789abcdefg" + c.bytes), whole);
    EXPECT_EQ(decodeUtf8("0123456789abcdefg" + c.bytes, 17).length, c.length);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Form,
    ::testing::Values(
        FormCase{"Ascii", "A", U'A', 1}, FormCase{"Delete", "\x7F", 0x7F, 1},
        FormCase{"LowestTwoByte", "\xC2\x80", 0x80, 2}, FormCase{"EAcute", "\xC3\xA9", 0xE9, 2},
        FormCase{"LowestThreeByte", "\xE0\xA0\x80", 0x800, 3},
        FormCase{"Euro", "\xE2\x82\xAC", 0x20AC, 3},
        FormCase{"LastBeforeSurrogates", "\xED\x9F\xBF", 0xD7FF, 3},
        FormCase{"FirstAfterSurrogates", "\xEE\x80\x80", 0xE000, 3},
        FormCase{"LowestFourByte", "\xF0\x90\x80\x80", 0x10000, 4},
        FormCase{"FourByte", "\xF0\x9F\x8D\xB2", 0x1F372, 4},
        FormCase{"MaxCodePoint", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        FormCase{"OverlongNul", "\xC0\x80"s, 0, 0}, FormCase{"OverlongTwoByte", "\xC1\xBF", 0, 0},
        FormCase{"OverlongThreeByte", "\xE0\x9F\xBF", 0, 0},
        FormCase{"OverlongThreeByteSlash", "\xE0\x80\xAF", 0, 0},
        FormCase{"OverlongFourByte", "\xF0\x8F\xBF\xBF", 0, 0},
        FormCase{"HighSurrogate", "\xED\xA0\x80", 0, 0},
        FormCase{"LowSurrogate", "\xED\xBF\xBF", 0, 0},
        FormCase{"AboveMax", "\xF4\x90\x80\x80", 0, 0},
        FormCase{"F5Lead", "\xF5\x80\x80\x80", 0, 0}, FormCase{"FFByte", "\xFF", 0, 0},
        FormCase{"StrayContinuation", "\x80", 0, 0}, FormCase{"TruncatedTwoByte", "\xC3", 0, 0},
        FormCase{"TruncatedThreeByte", "\xE2\x82", 0, 0},
        FormCase{"TruncatedFourByte", "\xF0\x9F\x8D", 0, 0},
        FormCase{"MissingContinuation",
                 "\xC3"
                 "A",
                 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Text, StrictOnlyWhenEverySequenceIsWellFormed) {
    EXPECT_TRUE(isStrictUtf8(""));
    EXPECT_TRUE(isStrictUtf8("1/2/97\r\n\x7F Cr\xC3\xA8me \xE2\x82\xAC\xF0\x9F\x8D\xB2"));
    EXPECT_FALSE(isStrictUtf8("a\x80z"));
    EXPECT_FALSE(isStrictUtf8("caf\xE9"));
    EXPECT_FALSE(isStrictUtf8("caf\xC3\xA9\xED\xA0\x80"));
    EXPECT_EQ(countCodePoints("Cr\xC3\xA8me \xE2\x82\xAC\xF0\x9F\x8D\xB2"), 8u);
    EXPECT_EQ(asciiRunLength("0123456789abcdefgh\xC3\xA9z", 0), 18u);
    EXPECT_EQ(asciiRunLength("0123456789abcdefgh\xC3\xA9z", 20), 1u);
}

// A piece ends where the text may be cut without changing what it shows:
// never inside a character's sequence, never between CR and LF.
TEST(Utf8Text, PiecesEndBetweenCharactersAndOutsideLineEnds) {
    struct Case {
        std::string text;
        std::size_t from, size, end;
    };
    const Case cases[] = {
        {"abcdef", 0, 3, 3},
        {"abcdef", 4, 3, 6},             // less than a piece left
        {"abcdef", 0, 0, 1},             // a piece holds at least a byte
        {"ab\xC3\xA9z", 0, 3, 4},        // inside a two-byte sequence
        {"a\xF0\x9F\x8D\xB2z", 0, 2, 5}, // inside a four-byte one
        {"a\xF0\x9F\x8D\xB2z", 1, 4, 5}, // right after it
        {"ab\r\ncd", 0, 3, 4},           // between CR and LF
        {"ab\r\ncd", 0, 2, 2},           // before the CR
        {"ab\r\r\ncd", 0, 3, 3},         // after a lone CR
        {"ab\r\r\ncd", 0, 4, 5},         // the CR LF after it
        {"ab\n\r\n", 0, 3, 3},           // after an LF
        {"\r\n\xE2\x82\xAC", 0, 1, 2},   // nothing but line end and euro
    };
    for (const Case& c : cases)
        EXPECT_EQ(pieceEnd(c.text, c.from, c.size), c.end)
            << testing::PrintToString(c.text) << " from " << c.from << " size " << c.size;
}

// A piece of a memo that goes in a line at a time ends after a line break,
// so no line is put in twice; a line longer than a piece goes in whole.
TEST(Utf8Text, LinePiecesEndAfterALineBreak) {
    struct Case {
        std::string text;
        std::size_t from, size, end;
    };
    const Case cases[] = {
        {"abc\ndef\n", 0, 2, 4},   // after the LF past the size
        {"abc\r\ndef", 0, 2, 5},   // after the whole CR LF
        {"abc\r\ndef", 0, 4, 5},   // the size between CR and LF
        {"abc\rdef", 0, 2, 4},     // after a lone CR
        {"ab\ncd\nef", 0, 3, 3},   // a break just before the size
        {"abcdefgh", 0, 2, 8},     // one long line goes in whole
        {"ab\ncdefgh", 3, 2, 9},   // so does its last line
        {"a\xC3\xA9\nb", 0, 2, 4}, // the size inside a character
        {"abc", 0, 8, 3},          // less than a piece left
    };
    for (const Case& c : cases)
        EXPECT_EQ(pieceEndAtLineBreak(c.text, c.from, c.size), c.end)
            << testing::PrintToString(c.text) << " from " << c.from << " size " << c.size;
}

} // namespace
