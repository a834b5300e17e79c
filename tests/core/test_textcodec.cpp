/*
 * Checks the conversion of recipe text between the bytes in a file and the UTF-8 that is
 * displayed, where a file is taken as UTF-8 or Windows-1252. The tests build up from validating
 * UTF-8 and mapping single bytes to choosing one encoding for a whole recipe, then to full trips
 * through encodeRecipe, decodeRecipe and the display functions. The encoding found on loading is
 * handed back on saving, which is what lets an unedited file keep its bytes. The last part covers
 * the Date field, whose limits in characters and in encoded bytes depend on that same encoding.
 */
#include "casenames.h"
#include "core/ovkrecord.h"
#include "core/textcodec.h"

#include <gtest/gtest.h>
#include <string>

using namespace larnowe;
using namespace std::string_literals;

namespace {

using larnowe::test::caseName;
using larnowe::test::PrintTo;

// Repeats s n times, so the length in characters and in bytes can be set apart: 24 times kEAcute
// is 24 characters but 48 bytes. A count of zero gives an empty string.
std::string times(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

const std::string kEAcute = "\xC3\xA9";      // é, U+00E9
const std::string kLStroke = "\xC5\x82";     // ł, U+0142: not in Windows-1252
const std::string kPot = "\xF0\x9F\x8D\xB2"; // U+1F372, four bytes
// Holds 254 bytes, 1 to 255 without 26, for the row that sends them through a whole recipe file.
// Bytes 0 and 26 are covered by the Cp1252 test, which calls the codec directly.
const std::string kAllCp1252 = [] {
    std::string s;
    for (int b = 1; b < 256; ++b)
        if (b != 26)
            s.push_back(static_cast<char>(b));
    return s;
}();

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

class StrictUtf8 : public ::testing::TestWithParam<Utf8Case> {};

// Each case runs twice, alone and behind 17 ASCII bytes. Seventeen is two groups of eight and one
// over, so the bytes under test do not begin on a multiple of eight from the start of the string.
// An ASCII prefix cannot change whether the rest is well formed, so the expected answer is the
// same.
TEST_P(StrictUtf8, AcceptsOnlyWellFormedSequences) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(isStrictUtf8(c.bytes), c.valid);
    // The same after a run of ASCII long enough for the word-at-a-time scan.
    EXPECT_EQ(isStrictUtf8("0123456789abcdefg" + c.bytes), c.valid);
}

// The rows sit on both sides of the limits of UTF-8. ED 9F BF is U+D7FF and passes, ED A0 80 would
// be U+D800, the first surrogate, and fails; F4 8F BF BF is U+10FFFF and passes, F4 90 80 80 would
// be one higher and fails. The overlong rows spell a value in more bytes than it needs, such as C1
// BF for U+007F. The literal "\xC3" "A" is split because A is a hex digit and would join the
// escape.
INSTANTIATE_TEST_SUITE_P(Table, StrictUtf8,
                         ::testing::Values(Utf8Case{"Empty", "", true},
                                           Utf8Case{"Ascii", "1/2/97\r\n\x7F", true},
                                           Utf8Case{"TwoByte", kEAcute, true},
                                           Utf8Case{"LowestTwoByte", "\xC2\x80", true},
                                           Utf8Case{"Euro", "\xE2\x82\xAC", true},
                                           Utf8Case{"LastBeforeSurrogates", "\xED\x9F\xBF", true},
                                           Utf8Case{"FirstAfterSurrogates", "\xEE\x80\x80", true},
                                           Utf8Case{"FourByte", kPot, true},
                                           Utf8Case{"MaxCodePoint", "\xF4\x8F\xBF\xBF", true},
                                           Utf8Case{"OverlongNul", "\xC0\x80"s, false},
                                           Utf8Case{"OverlongTwoByte", "\xC1\xBF", false},
                                           Utf8Case{"OverlongThreeByte", "\xE0\x9F\xBF", false},
                                           Utf8Case{"OverlongFourByte", "\xF0\x8F\xBF\xBF", false},
                                           Utf8Case{"HighSurrogate", "\xED\xA0\x80", false},
                                           Utf8Case{"LowSurrogate", "\xED\xBF\xBF", false},
                                           Utf8Case{"AboveMax", "\xF4\x90\x80\x80", false},
                                           Utf8Case{"F5Lead", "\xF5\x80\x80\x80", false},
                                           Utf8Case{"FFByte", "\xFF", false},
                                           Utf8Case{"StrayContinuation", "a\x80z", false},
                                           Utf8Case{"TruncatedAtEnd", "\xE2\x82", false},
                                           Utf8Case{"MissingContinuation",
                                                    "\xC3"
                                                    "A",
                                                    false},
                                           Utf8Case{"Cp1252Word", "caf\xE9", false}),
                         caseName);

TEST(Cp1252, EveryByteRoundTripsAndTheHolesAreC1CodePoints) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string shown = decodeForDisplay(all, TextEncoding::Windows1252);
    EXPECT_TRUE(isStrictUtf8(shown));
    // One code point for each byte, including 0 and 26, so no byte is dropped, merged or replaced
    // by a longer text.
    EXPECT_EQ(countCodePoints(shown), 256u);
    EXPECT_EQ(encodeFromDisplay(shown, TextEncoding::Windows1252), all);

    // The round trip above would also pass with two bytes swapped in both directions, so these
    // pairs pin the actual values. The five holes map to the code point of the same number, for
    // example 0x81 to U+0081.
    const std::pair<std::string, std::string> samples[] = {
        {"\x80", "\xE2\x82\xAC"}, // €
        {"\x92", "\xE2\x80\x99"}, // ’
        {"\x9F", "\xC5\xB8"},     // Ÿ
        {"\x81", "\xC2\x81"},     {"\x8D", "\xC2\x8D"}, {"\x8F", "\xC2\x8F"},
        {"\x90", "\xC2\x90"},     {"\x9D", "\xC2\x9D"}, // the five holes
        {"\xA0", "\xC2\xA0"},     {"\xE9", kEAcute},    {"\xFF", "\xC3\xBF"},
    };
    for (const auto& [byte, utf8] : samples) {
        EXPECT_EQ(decodeForDisplay(byte, TextEncoding::Windows1252), utf8);
        EXPECT_EQ(encodeFromDisplay(utf8, TextEncoding::Windows1252), byte);
    }
}

// One character that does not fit refuses the whole string, "abc" included, instead of being
// replaced or dropped. U+0080 has no byte because 0x80 already stands for the euro sign. The last
// text fails for another reason: its E9 would be a fine Windows-1252 byte, but the input has to be
// UTF-8.
TEST(Cp1252, TextItCannotHoldIsRefused) {
    for (const std::string& text :
         {kLStroke, kPot, "\xC2\x80"s /* U+0080: C1, not a hole */, "ok\xE9"s /* not UTF-8 */})
        EXPECT_EQ(encodeFromDisplay("abc" + text, TextEncoding::Windows1252), std::nullopt);
    EXPECT_EQ(encodeFromDisplay(kLStroke, TextEncoding::Utf8), kLStroke);
}

// The choice is made once for the five fields together. Empty fields count as valid, so an empty
// recipe is UTF-8, and the position of the bad field does not matter. Overlong forms and
// surrogates count as not UTF-8, just as in isStrictUtf8.
TEST(ChooseEncoding, Cp1252AsSoonAsOneFieldIsNotStrictUtf8) {
    EXPECT_EQ(chooseEncoding({}), TextEncoding::Utf8);
    EXPECT_EQ(chooseEncoding({kEAcute, kPot, "", "", "x"}), TextEncoding::Utf8);
    EXPECT_EQ(chooseEncoding({kEAcute, "", "", "", "\xE9"}), TextEncoding::Windows1252);
    EXPECT_EQ(chooseEncoding({"", "", "\xED\xA0\x80", "", ""}), TextEncoding::Windows1252);
    EXPECT_EQ(chooseEncoding({"", "\xC0\xAF", "", "", ""}), TextEncoding::Windows1252);
}

// raw holds the field bytes as they stand in the file, not display text; encoding is what loading
// is expected to detect from them.
struct FileCase {
    const char* name;
    RecipeFields raw;
    TextEncoding encoding;
};

class OpenSaveUnchanged : public ::testing::TestWithParam<FileCase> {};

// Load, show, save without edits: the file comes back byte for byte.
TEST_P(OpenSaveUnchanged, GivesTheFileBackByteForByte) {
    const FileCase& c = GetParam();
    const std::string file = encodeRecipe(c.raw);
    const LoadResult loaded = decodeRecipe(std::string_view(file));
    // Stops here on a failed load, since the steps below work on the loaded fields.
    ASSERT_EQ(loaded.outcome, LoadResult::Loaded);
    const DisplayRecipe shown = decodeRecipeForDisplay(loaded.fields);
    EXPECT_EQ(shown.encoding, c.encoding);
    for (int i = 0; i < kRecipeFieldCount; ++i)
        EXPECT_TRUE(isStrictUtf8(fieldAt(shown.text, i)));
    // The detected encoding must be passed back in. Saving "Cr\xE9pe" as UTF-8 instead would write
    // C3 A9 for the E9 and change the file.
    const EncodedRecipe saved = encodeRecipeFromDisplay(shown.text, shown.encoding);
    EXPECT_FALSE(saved.switchedToUtf8);
    EXPECT_EQ(saved.encoding, c.encoding);
    // Compares the complete encoded file and not just the fields, so the framing around them has
    // to match too.
    EXPECT_EQ(encodeRecipe(saved.bytes), file);
}

// Bytes that fail as UTF-8 still survive, because each one has a Windows-1252 reading. In
// OverlongIsCp1252 the bytes C0 80 C1 BF are shown as the four characters À, €, Á and ¿, and
// saving turns each back into its one byte.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenSaveUnchanged,
    ::testing::Values(
        FileCase{"Ascii", {"1/2/97", "Soup", "Water\r\nSalt", "", "Me"}, TextEncoding::Utf8},
        FileCase{"Utf8",
                 {"1/2/97", "Cr" + kEAcute + "pe", kPot, "\xE2\x82\xAC", "M\xC3\xBCller"},
                 TextEncoding::Utf8},
        FileCase{"Cp1252",
                 {"1/2/97", "Cr\xE9pe", "\x93quoted\x94\r\n\x80 5", "", "M\xFCller"},
                 TextEncoding::Windows1252},
        FileCase{
            "Cp1252Holes", {"\x81\x8D", "\x8F", "\x90\x9D", "", ""}, TextEncoding::Windows1252},
        FileCase{"EveryByte", {"d", kAllCp1252, "", "", ""}, TextEncoding::Windows1252},
        // Valid UTF-8 in one field does not help when another is not UTF-8.
        FileCase{"MixedIsCp1252", {kEAcute, "", "", "", "\xE9"}, TextEncoding::Windows1252},
        FileCase{
            "OverlongIsCp1252", {"", "\xC0\x80\xC1\xBF", "", "", ""}, TextEncoding::Windows1252},
        FileCase{"SurrogateIsCp1252", {"", "", "\xED\xB2\x80", "", ""}, TextEncoding::Windows1252},
        FileCase{"TruncatedSequenceIsCp1252",
                 {"", "", "", "ab\xE2\x82", ""},
                 TextEncoding::Windows1252}),
    caseName);

// The ł in the third field forces the switch, and the é in the name is then written as C3 A9 as
// well, since a recipe has a single encoding. Display text is already UTF-8, so the bytes written
// equal it.
TEST(SaveEncoding, Cp1252RecipeWithTextItCannotHoldIsWrittenAsUtf8) {
    const RecipeFields display{"1/2/97", "Cr" + kEAcute + "pe", "Pierogi z " + kLStroke, "", ""};
    const EncodedRecipe e = encodeRecipeFromDisplay(display, TextEncoding::Windows1252);
    EXPECT_TRUE(e.switchedToUtf8);
    EXPECT_EQ(e.encoding, TextEncoding::Utf8);
    EXPECT_EQ(e.bytes, display); // every field, not only the one that needed it
    EXPECT_TRUE(e.dateLoadable);

    // Reopening detects the encoding afresh from the bytes. Had one field stayed in Windows-1252,
    // the whole recipe would be read as such and the ł would come back as two wrong characters.
    const DisplayRecipe reopened = decodeRecipeForDisplay(e.bytes);
    EXPECT_EQ(reopened.encoding, TextEncoding::Utf8);
    EXPECT_EQ(reopened.text, display);
}

// The same é becomes two bytes or one depending only on the encoding passed in. Text that would
// fit either one does not cause a switch.
TEST(SaveEncoding, NewRecipesAreUtf8AndCp1252TextStaysCp1252) {
    const RecipeFields display{"", "Cr" + kEAcute + "pe", "", "", ""};
    EXPECT_EQ(encodeRecipeFromDisplay(display, TextEncoding::Utf8).bytes.name, "Cr\xC3\xA9pe");
    const EncodedRecipe e = encodeRecipeFromDisplay(display, TextEncoding::Windows1252);
    EXPECT_FALSE(e.switchedToUtf8);
    EXPECT_EQ(e.bytes.name, "Cr\xE9pe");
}

// The date itself fits Windows-1252; it is the ł in another field that doubles it from 25 to 50
// bytes, over the 48 allowed. Encoding still returns the full bytes and reports the problem only
// through dateLoadable, so a caller has to look at that flag: the reader rejects the resulting
// file.
TEST(SaveEncoding, SwitchThatGrowsTheDatePastTheBoundIsReported) {
    const std::string date = times(kEAcute, 25); // 25 bytes in Windows-1252, 50 in UTF-8
    EXPECT_TRUE(dateFits(date, TextEncoding::Windows1252));
    EXPECT_FALSE(utf8KeepsDateLoadable(date));
    const EncodedRecipe e =
        encodeRecipeFromDisplay({date, "", kLStroke, "", ""}, TextEncoding::Windows1252);
    EXPECT_TRUE(e.switchedToUtf8);
    EXPECT_FALSE(e.dateLoadable);
    EXPECT_EQ(decodeRecipe(encodeRecipe(e.bytes)).outcome, LoadResult::Rejected);
}

struct DateCase {
    const char* name;
    std::string date;
    TextEncoding enc;
    bool fits;
};

class DateBound : public ::testing::TestWithParam<DateCase> {};

// What the Date field lets the user type, and that every Date it lets through
// loads back.
TEST_P(DateBound, FitsOnlyWhatTheReaderAccepts) {
    const DateCase& c = GetParam();
    EXPECT_EQ(dateFits(c.date, c.enc), c.fits);
    // Only dates that fit go on to the round trip below.
    if (!c.fits)
        return;
    const EncodedRecipe e = encodeRecipeFromDisplay({c.date, "n", "", "", ""}, c.enc);
    const LoadResult r = decodeRecipe(encodeRecipe(e.bytes));
    ASSERT_EQ(r.outcome, LoadResult::Loaded);
    // Compared as display text, because the bytes may be in either encoding. Cp1252Unholdable24 is
    // written as 48 bytes of UTF-8 and must still read back the same.
    EXPECT_EQ(decodeRecipeForDisplay(r.fields).text.date, c.date);
}

// Two limits apply together: 25 characters, and 48 bytes in the encoding that will be written.
// Twenty-three é and two digits meet both exactly, 46 + 2 = 48 bytes in 25 characters. Twelve
// four-byte characters use up the bytes with 13 characters to spare, while 25 accents in
// Windows-1252 take just 25 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, DateBound,
    ::testing::Values(
        DateCase{"Ascii25", std::string(25, '1'), TextEncoding::Utf8, true},
        DateCase{"Ascii26", std::string(26, '1'), TextEncoding::Utf8, false},
        DateCase{"TwoByte24Is48Bytes", times(kEAcute, 24), TextEncoding::Utf8, true},
        DateCase{"TwoByte24PlusOneIs49Bytes", times(kEAcute, 24) + "1", TextEncoding::Utf8, false},
        DateCase{"TwoByte23PlusTwoIs25Chars48Bytes", times(kEAcute, 23) + "12", TextEncoding::Utf8,
                 true},
        DateCase{"FourByte12Is48Bytes", times(kPot, 12), TextEncoding::Utf8, true},
        DateCase{"FourByte12PlusOne", times(kPot, 12) + "1", TextEncoding::Utf8, false},
        DateCase{"Cp1252TwentyFiveAccents", times(kEAcute, 25), TextEncoding::Windows1252, true},
        DateCase{"Cp1252TwentySixAccents", times(kEAcute, 26), TextEncoding::Windows1252, false},
        // Text Windows-1252 cannot hold is measured as the UTF-8 it will be written in.
        DateCase{"Cp1252Unholdable24", times(kLStroke, 24), TextEncoding::Windows1252, true},
        DateCase{"Cp1252Unholdable25", times(kLStroke, 25), TextEncoding::Windows1252, false}),
    caseName);

// The old text matters as well as the new one. Going from 40 characters to 39 is accepted although
// 39 is over 25, so a long loaded date can be shortened step by step, while 41 is refused.
TEST(DateEdit, OverLongLoadedDateMayShrinkButNotGrow) {
    const std::string loaded(40, '1'); // loaded text is not cut to 25
    EXPECT_TRUE(dateEditAccepted(loaded, loaded.substr(1), TextEncoding::Utf8));
    EXPECT_FALSE(dateEditAccepted(loaded, loaded + "1", TextEncoding::Utf8));
    // Same length in characters, one byte more, still within 48 bytes.
    EXPECT_TRUE(dateEditAccepted(loaded, kEAcute + loaded.substr(1), TextEncoding::Utf8));
    EXPECT_FALSE(dateEditAccepted(std::string(25, '1'), std::string(26, '1'), TextEncoding::Utf8));
    EXPECT_TRUE(dateEditAccepted("", std::string(25, '1'), TextEncoding::Utf8));
}

// The edit swaps "12" for an é and a "1": still 25 characters, but 49 bytes in UTF-8 and so
// refused. In Windows-1252 the same text is 25 bytes and passes. In the last check 24 é and one ł
// are 25 characters but 50 bytes, as the ł moves the measure to UTF-8.
TEST(DateEdit, ByteBoundHoldsEvenWhenCharactersDoNotGrow) {
    const std::string full = times(kEAcute, 23) + "12"; // 25 chars, 48 bytes
    EXPECT_FALSE(dateEditAccepted(full, times(kEAcute, 24) + "1", TextEncoding::Utf8));
    EXPECT_TRUE(dateEditAccepted(full, times(kEAcute, 24) + "1", TextEncoding::Windows1252));
    // Typing a character Windows-1252 cannot hold measures the Date in UTF-8.
    EXPECT_FALSE(dateEditAccepted(times(kEAcute, 24), times(kEAcute, 24) + kLStroke,
                                  TextEncoding::Windows1252));
}

} // namespace
