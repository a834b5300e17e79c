/*
 * Checks how three display flags are read from and written to a short string of '0' and '1' bytes,
 * one per flag in the order toolbar, hints, status line. A table of raw strings goes through
 * parsePreferences, and the plain tests below it probe single positions, the eight flag
 * combinations and the default content. Reading is lenient, as a missing or unexpected byte gives
 * off, while writing has one exact form.
 */
#include "core/preferences.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

using namespace larnowe;

struct BytesCase {
    std::string bytes;
    DisplayPreferences prefs;
};

void PrintTo(const BytesCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.bytes);
}

class PreferencesBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(PreferencesBytes, OnlyOneMeansOn) {
    const auto got = parsePreferences(GetParam().bytes);
    EXPECT_EQ(got.showToolbar, GetParam().prefs.showToolbar);
    EXPECT_EQ(got.showHints, GetParam().prefs.showHints);
    EXPECT_EQ(got.showStatusLine, GetParam().prefs.showStatusLine);
}

// A hex escape takes in as many hex digits as follow it, so the literals are split after \x1a to
// keep the next '1' a byte of its own. The row with a zero byte passes its length, 3, because a
// std::string built from a plain pointer stops at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Table, PreferencesBytes,
    ::testing::Values(
        BytesCase{"111", {true, true, true}}, BytesCase{"101", {true, false, true}},
        BytesCase{"010", {false, true, false}}, BytesCase{"000", {false, false, false}},
        BytesCase{"", {false, false, false}}, BytesCase{"1", {true, false, false}},
        BytesCase{"11", {true, true, false}}, BytesCase{"11\r\n", {true, true, false}},
        BytesCase{"111\r\n", {true, true, true}}, BytesCase{"1101", {true, true, false}},
        BytesCase{"x11", {false, true, true}}, BytesCase{" 1 ", {false, true, false}},
        BytesCase{std::string("\0"
                              "11",
                              3),
                  {false, true, true}},
        // Ctrl-Z ends the data: what follows it reads as off.
        BytesCase{"1\x1a"
                  "1",
                  {true, false, false}},
        BytesCase{"\x1a"
                  "11",
                  {false, false, false}},
        BytesCase{"11\x1a", {true, true, false}}, BytesCase{"111\x1a", {true, true, true}}),
    [](const auto& info) {
        // Hex of the bytes, so each row keeps a readable name.
        std::string name = "bytes";
        // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 0x7f. The bytes 31 1a 31
        // give the name bytes311a31.
        for (const unsigned char c : info.param.bytes) {
            const char* digits = "0123456789abcdef";
            name += digits[c >> 4];
            name += digits[c & 0xF];
        }
        return name;
    });

TEST(PreferencesBytes, PositionAfterCtrlZIsOffEvenWhenItHoldsOne) {
    const std::string bytes = "\x1a"
                              "11";
    EXPECT_FALSE(preferenceOn(bytes, kToolbarByte));
    EXPECT_FALSE(preferenceOn(bytes, kHintsByte));
    EXPECT_FALSE(preferenceOn(bytes, kStatusLineByte));
    // Position 3 is one past the last byte and must read as off.
    EXPECT_FALSE(preferenceOn("111", 3));
}

TEST(PreferencesBytes, FormatWritesExactlyThreeDigitsInFlagOrder) {
    for (int bits = 0; bits < 8; ++bits) {
        const DisplayPreferences prefs{(bits & 4) != 0, (bits & 2) != 0, (bits & 1) != 0};
        const std::string bytes = formatPreferences(prefs);
        // Stops on a wrong length, because the lines below index three bytes.
        ASSERT_EQ(bytes.size(), 3u);
        EXPECT_EQ(bytes[0], prefs.showToolbar ? '1' : '0');
        EXPECT_EQ(bytes[1], prefs.showHints ? '1' : '0');
        EXPECT_EQ(bytes[2], prefs.showStatusLine ? '1' : '0');
        EXPECT_EQ(parsePreferences(bytes), prefs);
    }
    EXPECT_EQ(formatPreferences({true, false, true}), "101");
}

TEST(PreferencesBytes, DefaultContentIsTheDesignedState) {
    // Compared in both directions, so a change to the constant or to the struct's defaults alone
    // fails here.
    EXPECT_EQ(parsePreferences(kDefaultPreferencesContent), DisplayPreferences{});
    EXPECT_EQ(formatPreferences(DisplayPreferences{}), kDefaultPreferencesContent);
}
