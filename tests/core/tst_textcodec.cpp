#include "casenames.h"
#include "core/endofdata.h"
#include "core/ovkrecord.h"
#include "core/saverecord.h"
#include "core/textcodec.h"
#include "core/typingrules.h"
#include "repeat.h"
#include "savetext.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

using namespace larnowe;
using namespace std::string_literals;

namespace {

using larnowe::test::caseName;
using larnowe::test::PrintTo;

using larnowe::test::fieldsOf;
using larnowe::test::saveTexts;
using larnowe::test::shownText;
using larnowe::test::times;

const std::string kEAcute = "\xC3\xA9";      // é, U+00E9
const std::string kLStroke = "\xC5\x82";     // ł, U+0142: not in Windows-1252
const std::string kPot = "\xF0\x9F\x8D\xB2"; // U+1F372, four bytes
// Zero and kEndOfData are left out because this string goes into a field of the EveryByte case,
// which has to survive being written and read as a file.
const std::string kAllCp1252 = [] {
    std::string s;
    for (int b = 1; b < 256; ++b)
        if (b != kEndOfData)
            s.push_back(static_cast<char>(b));
    return s;
}();

TEST(Cp1252, EveryByteRoundTripsAndTheHolesAreC1CodePoints) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string shown = decodeForDisplay(all, TextEncoding::Windows1252);
    EXPECT_TRUE(isStrictUtf8(shown));
    // One code point for each byte: a byte that was dropped or merged would lower the count.
    EXPECT_EQ(countCodePoints(shown), 256u);
    EXPECT_EQ(encodeFromDisplay(shown, TextEncoding::Windows1252), all);

    // The round trip alone would also pass with a wrong but reversible table, so these pairs pin
    // the actual mapping in each direction.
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

// Byte 0x80 stands for the euro sign, so U+0080 has no byte of its own. The "abc" in front shows
// that one such character refuses the whole text instead of giving a partial result.
TEST(Cp1252, TextItCannotHoldIsRefused) {
    for (const std::string& text :
         {kLStroke, kPot, "\xC2\x80"s /* U+0080: C1, not a hole */, "ok\xE9"s /* not UTF-8 */}) {
        EXPECT_EQ(encodeFromDisplay("abc" + text, TextEncoding::Windows1252), std::nullopt);
        EXPECT_FALSE(holdsInCp1252("abc" + text));
    }
    EXPECT_TRUE(holdsInCp1252("abc" + kEAcute + "\xE2\x82\xAC\xC2\x81"));
    EXPECT_EQ(encodeFromDisplay(kLStroke, TextEncoding::Utf8), kLStroke);
}

TEST(ChooseEncoding, Cp1252AsSoonAsOneFieldIsNotStrictUtf8) {
    EXPECT_EQ(chooseEncoding({}), TextEncoding::Utf8);
    EXPECT_EQ(chooseEncoding({kEAcute, kPot, "", "", "x"}), TextEncoding::Utf8);
    EXPECT_EQ(chooseEncoding({kEAcute, "", "", "", "\xE9"}), TextEncoding::Windows1252);
    // These bytes are the surrogate U+D800 written as three bytes, and the next case is an
    // overlong slash. Both have the shape of UTF-8 but are not strict UTF-8, so they count as
    // Windows-1252.
    EXPECT_EQ(chooseEncoding({"", "", "\xED\xA0\x80", "", ""}), TextEncoding::Windows1252);
    EXPECT_EQ(chooseEncoding({"", "\xC0\xAF", "", "", ""}), TextEncoding::Windows1252);
}

struct FileCase {
    const char* name;
    // Field bytes as they stand in the file, not display text.
    RecipeFields raw;
    TextEncoding encoding;
};

class OpenSaveUnchanged : public ::testing::TestWithParam<FileCase> {};

// Load, show, save without edits: the file comes back byte for byte, from
// the bytes kept and from the text shown alike, whole or in pieces of any
// size.
TEST_P(OpenSaveUnchanged, GivesTheFileBackByteForByte) {
    const FileCase& c = GetParam();
    const std::string file = encodeRecipe(c.raw);
    const LoadResult loaded = decodeRecipe(std::string_view(file));
    ASSERT_EQ(loaded.outcome, LoadResult::Loaded);
    EXPECT_EQ(chooseEncoding(loaded.fields), c.encoding);
    const RecipeFields shown = shownText(loaded.fields);
    for (int i = 0; i < kRecipeFieldCount; ++i)
        EXPECT_TRUE(isStrictUtf8(fieldAt(shown, i)));
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::string_view::npos}) {
        const SavedRecord saved = saveTexts(shown, c.encoding, piece);
        EXPECT_FALSE(saved.switchedToUtf8);
        EXPECT_EQ(saved.encoding, c.encoding);
        EXPECT_EQ(encodeRecord(saved.views()), file) << "pieces of " << piece;
    }

    SaveInput kept;
    kept.encoding = kept.writeEncoding = c.encoding;
    for (int i = 0; i < kRecipeFieldCount; ++i)
        kept.fields[std::size_t(i)].unchanged =
            std::make_shared<const std::string>(fieldAt(loaded.fields, i));
    const SavedRecord saved = encodeSave(kept);
    for (std::size_t i = 0; i < saved.fields.size(); ++i)
        EXPECT_EQ(saved.fields[i], kept.fields[i].unchanged); // the same bytes, not a copy
}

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

TEST(SaveEncoding, Cp1252RecipeWithTextItCannotHoldIsWrittenAsUtf8) {
    const RecipeFields display{"1/2/97", "Cr" + kEAcute + "pe", "Pierogi z " + kLStroke, "", ""};
    for (const std::size_t piece : {std::size_t{1}, std::string_view::npos}) {
        const SavedRecord e = saveTexts(display, TextEncoding::Windows1252, piece);
        EXPECT_TRUE(e.switchedToUtf8);
        EXPECT_EQ(e.encoding, TextEncoding::Utf8);
        EXPECT_EQ(fieldsOf(e), display); // every field, not only the one that needed it
        EXPECT_LE(e.fields[0]->size(), kDateMaxBytes);
        EXPECT_EQ(shownText(fieldsOf(e)), display);
    }
}

// Unchanged fields are transcoded along with the rest, and only then.
TEST(SaveEncoding, UnchangedBytesFollowTheSwitchToUtf8) {
    const std::string ingredients = "Pierogi z " + kLStroke;
    StringPieces text(ingredients);
    SaveInput input;
    input.encoding = input.writeEncoding = TextEncoding::Windows1252;
    input.fields[1].unchanged = std::make_shared<const std::string>("Cr\xE8me\r");
    input.fields[2].text = &text;
    const SavedRecord switched = encodeSave(input);
    EXPECT_TRUE(switched.switchedToUtf8);
    EXPECT_EQ(*switched.fields[1], "Cr\xC3\xA8me\r");
    EXPECT_EQ(*switched.fields[2], ingredients);

    input.fields[2].text = nullptr;
    const SavedRecord kept = encodeSave(input);
    EXPECT_FALSE(kept.switchedToUtf8);
    EXPECT_EQ(kept.fields[1], input.fields[1].unchanged);
    EXPECT_EQ(*kept.fields[2], "");
}

TEST(SaveEncoding, NewRecipesAreUtf8AndCp1252TextStaysCp1252) {
    const RecipeFields display{"", "Cr" + kEAcute + "pe", "", "", ""};
    EXPECT_EQ(*saveTexts(display, TextEncoding::Utf8).fields[1], "Cr\xC3\xA9pe");
    const SavedRecord e = saveTexts(display, TextEncoding::Windows1252);
    EXPECT_FALSE(e.switchedToUtf8);
    EXPECT_EQ(*e.fields[1], "Cr\xE9pe");
}

TEST(SaveEncoding, SwitchThatGrowsTheDatePastTheBoundIsSeenInItsBytes) {
    const std::string date = times(kEAcute, 25); // 25 bytes in Windows-1252, 50 in UTF-8
    EXPECT_TRUE(dateFits(date, TextEncoding::Windows1252));
    EXPECT_FALSE(utf8KeepsDateLoadable(date));
    const SavedRecord e = saveTexts({date, "", kLStroke, "", ""}, TextEncoding::Windows1252);
    EXPECT_TRUE(e.switchedToUtf8);
    EXPECT_GT(e.fields[0]->size(), kDateMaxBytes);
    EXPECT_EQ(decodeRecipe(encodeRecord(e.views())).outcome, LoadResult::Rejected);
}

// A memo's text in pieces that cut a character, or a CR from its LF, anywhere:
// the bytes are those of the text given whole.
TEST(SaveEncoding, PiecesCutAnywhereGiveTheSameBytes) {
    const std::string memo = "a\r\n\xC3\xA9\n\n\xE2\x82\xAC\xF0\x9F\x8D\xB2\r\nz\n";
    for (const TextEncoding enc : {TextEncoding::Utf8, TextEncoding::Windows1252}) {
        const std::string whole = *saveTexts({"", "", memo, "", ""}, enc).fields[2];
        // A CR of the text's own stays before the CR LF; the pot takes a
        // Windows-1252 recipe to UTF-8.
        EXPECT_EQ(whole, "a\r\r\n\xC3\xA9\r\n\r\n\xE2\x82\xAC\xF0\x9F\x8D\xB2\r\r\nz\r\n");
        for (std::size_t piece = 1; piece <= memo.size(); ++piece)
            EXPECT_EQ(*saveTexts({"", "", memo, "", ""}, enc, piece).fields[2], whole)
                << "pieces of " << piece;
    }
    // Windows-1252 text, cut inside its two- and three-byte characters.
    const std::string cp = "\xE2\x82\xAC" + kEAcute + "\n" + kEAcute;
    for (std::size_t piece = 1; piece <= cp.size(); ++piece) {
        const SavedRecord e = saveTexts({"", "", cp, "", ""}, TextEncoding::Windows1252, piece);
        EXPECT_EQ(e.encoding, TextEncoding::Windows1252);
        EXPECT_EQ(*e.fields[2], "\x80\xE9\r\n\xE9") << "pieces of " << piece;
    }
}

struct ShowsCase {
    const char* name;
    std::string bytes; // a memo's, as loaded
    TextEncoding enc;
    std::string text; // as the memo gives it: UTF-8, "\n" for each line break
    bool shows;
};

void PrintTo(const ShowsCase& c, std::ostream* os) {
    *os << c.name;
}

class MemoShowsBytes : public ::testing::TestWithParam<ShowsCase> {};

// Whether a memo's text still shows its bytes, read both piece by piece: a
// save writes the bytes as they are exactly when it does.
TEST_P(MemoShowsBytes, AsTheMemoShowsThem) {
    const ShowsCase& c = GetParam();
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::string_view::npos}) {
        StringPieces text(c.text, piece);
        EXPECT_EQ(memoShowsBytes(text, c.bytes, c.enc), c.shows) << "pieces of " << piece;
    }
}

// A 64 KiB piece of the bytes ending inside a character or a run of line ends.
std::string across(std::string_view tail) {
    return std::string(64 * 1024 - 1, 'a') + std::string(tail);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MemoShowsBytes,
    ::testing::Values(
        ShowsCase{"Same", "Water\r\nSalt", TextEncoding::Utf8, "Water\nSalt", true},
        ShowsCase{"OneCharacterApart", "Water\r\nSalt", TextEncoding::Utf8, "Water\nSalT", false},
        ShowsCase{"Shorter", "Water\r\nSalt", TextEncoding::Utf8, "Water\nSal", false},
        ShowsCase{"Longer", "Water", TextEncoding::Utf8, "Water!", false},
        ShowsCase{"EmptyBoth", "", TextEncoding::Utf8, "", true},
        // Every kind of line break the memo makes of its bytes.
        ShowsCase{"LoneCrLfAndSeparators",
                  "a\rb\nc\xE2\x80\xA8"
                  "d\xE2\x80\xA9"
                  "e\xEF\xB7\x90"
                  "f",
                  TextEncoding::Utf8, "a\nb\nc\nd\ne\nf", true},
        // CR CR LF loads as CR LF, one line break; CR CR as two.
        ShowsCase{"CrBeforeCrLf", "a\r\r\nb", TextEncoding::Utf8, "a\nb", true},
        ShowsCase{"TwoCrs", "a\r\rb", TextEncoding::Utf8, "a\n\nb", true},
        ShowsCase{"Cp1252", "Cr\xE8me\r\n\x80", TextEncoding::Windows1252,
                  "Cr\xC3\xA8me\n\xE2\x82\xAC", true},
        ShowsCase{"Cp1252ReadAsUtf8Text", "Cr\xE8me", TextEncoding::Windows1252, "Cr\xE8me", false},
        ShowsCase{"CrLfAcrossPieces", across("\r\nz"), TextEncoding::Utf8,
                  std::string(64 * 1024 - 1, 'a') + "\nz", true},
        ShowsCase{"CrCrLfAcrossPieces", across("\r\r\nz"), TextEncoding::Utf8,
                  std::string(64 * 1024 - 1, 'a') + "\nz", true},
        ShowsCase{"SeparatorAcrossPieces", across("\xE2\x80\xA8z"), TextEncoding::Utf8,
                  std::string(64 * 1024 - 1, 'a') + "\nz", true},
        ShowsCase{"AccentAcrossPieces", across("\xC3\xA9z"), TextEncoding::Utf8,
                  std::string(64 * 1024 - 1, 'a') + "\xC3\xA9z", true}),
    caseName);

} // namespace
