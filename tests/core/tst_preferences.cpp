/*
 * Checks how three on/off display options are read from and written to a file with one digit for
 * each. One group tests the byte rules alone: a position is on just when it holds the digit 1 and
 * no Ctrl-Z comes before it. The other runs the reading over a source that can fail, and records
 * which flags are handed over before an error and how often the source is asked. A further check
 * ties the default file content to the default state.
 */
#include "casenames.h"
#include "core/preferences.h"
#include "failingsource.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

using namespace larnowe;
using larnowe::test::caseName;
using larnowe::test::FailingSource;

namespace {

using larnowe::test::PrintTo;

// The three flags as a reader of the whole file takes them.
DisplayPreferences parsePreferences(std::string_view bytes) {
    DisplayPreferences prefs;
    for (const DisplayOption option : kDisplayOptions)
        prefs[option] = preferenceOn(bytes, byteOf(option));
    return prefs;
}

struct BytesCase {
    const char* name;
    std::string bytes;
    DisplayPreferences prefs;
};

class PreferencesBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(PreferencesBytes, OnlyOneMeansOn) {
    const auto got = parsePreferences(GetParam().bytes);
    EXPECT_EQ(got[DisplayOption::Toolbar], GetParam().prefs[DisplayOption::Toolbar]);
    EXPECT_EQ(got[DisplayOption::Hints], GetParam().prefs[DisplayOption::Hints]);
    EXPECT_EQ(got[DisplayOption::StatusLine], GetParam().prefs[DisplayOption::StatusLine]);
}

// Some literals are split after an escape because the digits that follow would otherwise become
// part of it, and the case with a NUL passes its length so the string does not end there. The
// position decides, not the number of 1s: in 1101 the third byte is 0, so the status line is off
// and the fourth byte is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, PreferencesBytes,
    ::testing::Values(BytesCase{"Digits111", "111", {true, true, true}},
                      BytesCase{"Digits101", "101", {true, false, true}},
                      BytesCase{"Digits010", "010", {false, true, false}},
                      BytesCase{"Digits000", "000", {false, false, false}},
                      BytesCase{"Empty", "", {false, false, false}},
                      BytesCase{"Digits1", "1", {true, false, false}},
                      BytesCase{"Digits11", "11", {true, true, false}},
                      BytesCase{"Digits11CrLf", "11\r\n", {true, true, false}},
                      BytesCase{"Digits111CrLf", "111\r\n", {true, true, true}},
                      BytesCase{"Digits1101", "1101", {true, true, false}},
                      BytesCase{"LetterX11", "x11", {false, true, true}},
                      BytesCase{"Space1Space", " 1 ", {false, true, false}},
                      BytesCase{"Nul11",
                                std::string("\0"
                                            "11",
                                            3),
                                {false, true, true}},
                      // Ctrl-Z ends the data: what follows it reads as off.
                      BytesCase{"Digits1CtrlZ1",
                                "1\x1a"
                                "1",
                                {true, false, false}},
                      BytesCase{"CtrlZ11",
                                "\x1a"
                                "11",
                                {false, false, false}},
                      BytesCase{"Digits11CtrlZ", "11\x1a", {true, true, false}},
                      BytesCase{"Digits111CtrlZ", "111\x1a", {true, true, true}}),
    caseName);

TEST(PreferencesBytes, PositionAfterCtrlZIsOffEvenWhenItHoldsOne) {
    const std::string bytes = "\x1a"
                              "11";
    EXPECT_FALSE(preferenceOn(bytes, byteOf(DisplayOption::Toolbar)));
    EXPECT_FALSE(preferenceOn(bytes, byteOf(DisplayOption::Hints)));
    EXPECT_FALSE(preferenceOn(bytes, byteOf(DisplayOption::StatusLine)));
    // Position 3 is past the end of the content and reads as off.
    EXPECT_FALSE(preferenceOn("111", 3));
}

TEST(PreferencesBytes, FormatWritesExactlyThreeDigitsInFlagOrder) {
    // Bits 4, 2 and 1 stand for toolbar, hints and status line, so the loop covers all eight
    // combinations; 5 gives true, false, true and the text 101.
    for (int bits = 0; bits < 8; ++bits) {
        const DisplayPreferences prefs{(bits & 4) != 0, (bits & 2) != 0, (bits & 1) != 0};
        const std::string bytes = formatPreferences(prefs);
        ASSERT_EQ(bytes.size(), 3u);
        EXPECT_EQ(bytes[0], prefs[DisplayOption::Toolbar] ? '1' : '0');
        EXPECT_EQ(bytes[1], prefs[DisplayOption::Hints] ? '1' : '0');
        EXPECT_EQ(bytes[2], prefs[DisplayOption::StatusLine] ? '1' : '0');
        EXPECT_EQ(parsePreferences(bytes), prefs);
    }
    EXPECT_EQ(formatPreferences({true, false, true}), "101");
}

TEST(PreferencesBytes, DefaultContentIsTheDesignedState) {
    // The two checks go in opposite directions, so changing the default state or the default text
    // without the other fails here.
    EXPECT_EQ(parsePreferences(kDefaultPreferencesContent), DisplayPreferences{});
    EXPECT_EQ(formatPreferences(DisplayPreferences{}), kDefaultPreferencesContent);
}

struct ReadCase {
    const char* name;
    std::string data;
    std::size_t chunk;
    // Byte offset at which the source fails; SIZE_MAX lies beyond the data, so those sources do
    // not fail.
    std::size_t failAt;
    std::string applied; // one '1'/'0' per flag handed over, in order
    int error;
};

class PreferencesRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PreferencesRead, AppliesEachFlagBeforeTheNextReadCanFail) {
    const ReadCase& c = GetParam();
    FailingSource source(c.data, c.failAt, c.chunk);
    std::string applied;
    const int error = readPreferences(source, [&](DisplayOption option, bool on) {
        // The number of flags received so far is the byte position that the next one must have,
        // which checks the order as well as the count.
        EXPECT_EQ(byteOf(option), applied.size());
        applied += on ? '1' : '0';
    });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(applied, c.applied);
}

// Data that ends early gives the remaining flags as off, so Empty still hands over 000. A failure
// hands over nothing more, so FailsAtOnce gives an empty string and error 5.
INSTANTIATE_TEST_SUITE_P(Table, PreferencesRead,
                         ::testing::Values(ReadCase{"Whole", "010", 3, SIZE_MAX, "010", 0},
                                           ReadCase{"ByteByByte", "101", 1, SIZE_MAX, "101", 0},
                                           ReadCase{"Empty", "", 3, SIZE_MAX, "000", 0},
                                           ReadCase{"Short", "1", 1, SIZE_MAX, "100", 0},
                                           ReadCase{"TrailingIgnored", "1111111", 2, SIZE_MAX,
                                                    "111", 0},
                                           ReadCase{"CtrlZ",
                                                    "1\x1a"
                                                    "1",
                                                    1, SIZE_MAX, "100", 0},
                                           ReadCase{"FailsAtOnce", "111", 3, 0, "", 5},
                                           ReadCase{"FailsAfterFirst", "011", 1, 1, "0", 5},
                                           ReadCase{"FailsAfterSecond", "111", 2, 2, "11", 5}),
                         caseName);

TEST(PreferencesRead, AsksForNothingPastTheThirdByteOrACtrlZ) {
    // One read settles all three flags, so there must be no second one to look for the end of the
    // file.
    FailingSource longFile("111\r\n", SIZE_MAX, 64);
    readPreferences(longFile, [](DisplayOption, bool) {});
    EXPECT_EQ(longFile.calls(), 1);

    // With one byte per read, the Ctrl-Z arrives alone and settles all three flags as off, so the
    // two digits after it are not asked for.
    FailingSource stopped("\x1a"
                          "11",
                          SIZE_MAX, 1);
    readPreferences(stopped, [](DisplayOption, bool) {});
    EXPECT_EQ(stopped.calls(), 1);
}

} // namespace
