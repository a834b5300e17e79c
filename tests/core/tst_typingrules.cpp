/*
 * Checks the rules that decide which edits a recipe's fields take, above all that a Date let
 * through still loads after a save. Tables pair a text before and after an edit with a Recipe,
 * whose context() hands the rules the encoding, whether the other fields hold in Windows-1252, and
 * the Date. Many cases turn on one recipe-wide effect: a character Windows-1252 lacks moves the
 * whole record to UTF-8, where an accented letter in the Date takes two bytes instead of one. The
 * last part applies the same edits to a Cp1252Spots and to a plain UTF-16 string, then compares
 * the tracked positions with a fresh scan.
 */
#include "core/ovkrecord.h"
#include "core/textcodec.h"
#include "core/typingrules.h"
#include "repeat.h"
#include "savetext.h"

#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace larnowe;

namespace {

using larnowe::test::times;

const std::string kEAcute = "\xC3\xA9";       // é, U+00E9
const std::string kEGrave = "\xC3\xA8";       // è, U+00E8: the same lead byte as é
const std::string kLStroke = "\xC5\x82";      // ł, U+0142: not in Windows-1252
const std::string kHan = "\xE4\xB8\xAD";      // 中, not in Windows-1252
const std::string kFlan = "\xF0\x9F\x8D\xAE"; // U+1F36E, four bytes, two UTF-16 units

constexpr auto kUtf8 = TextEncoding::Utf8;
constexpr auto kCp1252 = TextEncoding::Windows1252;

// What an edit is judged against; the Date is owned here so the context can
// view it.
struct Recipe {
    TextEncoding encoding = kUtf8;
    // False means some other field already needs UTF-8, so a Windows-1252 recipe will be written
    // as UTF-8 whatever the edited field holds.
    bool othersHold = true;
    std::string date;
    // The result views date, so the Recipe must outlive it. A temporary Recipe is fine inside the
    // call that uses its context, but not for a context stored in a variable.
    EditContext context() const { return {encoding, othersHold, date}; }
};

// The defaults make a UTF-8 recipe with an empty Date, so no switch of encoding can arise and just
// the field's own limits count.
const Recipe kNewRecipe{};
// A Windows-1252 recipe whose Date takes 25 bytes there and 50 in UTF-8.
const Recipe kCp1252LongDate{kCp1252, true, times(kEAcute, 25)};
// 24 accents take 24 bytes here and exactly 48 in UTF-8, the most a Date may have, so this recipe
// can still switch where kCp1252LongDate cannot. Both are built from kEAcute during start-up,
// which runs in order of definition: the strings must stay above them.
const Recipe kCp1252Date48{kCp1252, true, times(kEAcute, 24)};

// The arguments are the new length, the old length and the limit. Going from 300 to 299 passes
// although 299 is over 250, because otherwise a user could not shorten an over-long loaded name
// one character at a time.
TEST(FieldLimits, EditAcceptedWithinLimitOrWhenNotGrowing) {
    EXPECT_TRUE(lengthEditAccepted(250, 249, kNameMaxChars));
    EXPECT_FALSE(lengthEditAccepted(251, 250, kNameMaxChars));
    EXPECT_TRUE(lengthEditAccepted(299, 300, kNameMaxChars)); // over-long loaded text shrinks
    EXPECT_TRUE(lengthEditAccepted(300, 300, kNameMaxChars));
    EXPECT_FALSE(lengthEditAccepted(301, 300, kNameMaxChars));
    EXPECT_TRUE(lengthEditAccepted(0, 0, kDateMaxChars));
}

struct DateCase {
    const char* name;
    std::string date;
    TextEncoding enc;
    // What dateFits should answer; true also makes the test save the Date and load it again.
    bool fits;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Failures then show the case's name instead of a dump of its bytes.
void PrintTo(const DateCase& c, std::ostream* os) {
    *os << c.name;
}

class DateBound : public ::testing::TestWithParam<DateCase> {};

// What the Date field lets the user type, and that every Date it lets through
// loads back.
TEST_P(DateBound, FitsOnlyWhatTheReaderAccepts) {
    const DateCase& c = GetParam();
    EXPECT_EQ(dateFits(c.date, c.enc), c.fits);
    if (!c.fits)
        return;
    // The requested encoding may not be the one written: 24 ł asked for in Windows-1252 are saved
    // as UTF-8. The way back therefore starts from the record alone, with decodeRecipe and
    // shownText told nothing of c.enc.
    const SavedRecord e = test::saveTexts({c.date, "n", "", "", ""}, c.enc);
    const LoadResult r = decodeRecipe(encodeRecord(e.views()));
    ASSERT_EQ(r.outcome, LoadResult::Loaded);
    EXPECT_EQ(test::shownText(r.fields).date, c.date);
}

// Two limits meet here, 25 characters and 48 bytes as written. 23 accents and two digits reach
// both at once, with 25 characters and 2 * 23 + 2 = 48 bytes. 25 ł are within the first but take
// 50 bytes, so they are refused even in a Windows-1252 recipe.
INSTANTIATE_TEST_SUITE_P(
    Table, DateBound,
    ::testing::Values(
        DateCase{"Ascii25", std::string(25, '1'), kUtf8, true},
        DateCase{"Ascii26", std::string(26, '1'), kUtf8, false},
        DateCase{"TwoByte24Is48Bytes", times(kEAcute, 24), kUtf8, true},
        DateCase{"TwoByte24PlusOneIs49Bytes", times(kEAcute, 24) + "1", kUtf8, false},
        DateCase{"TwoByte23PlusTwoIs25Chars48Bytes", times(kEAcute, 23) + "12", kUtf8, true},
        DateCase{"FourByte12Is48Bytes", times(kFlan, 12), kUtf8, true},
        DateCase{"FourByte12PlusOne", times(kFlan, 12) + "1", kUtf8, false},
        DateCase{"Cp1252TwentyFiveAccents", times(kEAcute, 25), kCp1252, true},
        DateCase{"Cp1252TwentySixAccents", times(kEAcute, 26), kCp1252, false},
        // Text Windows-1252 cannot hold is measured as the UTF-8 it will be written in.
        DateCase{"Cp1252Unholdable24", times(kLStroke, 24), kCp1252, true},
        DateCase{"Cp1252Unholdable25", times(kLStroke, 25), kCp1252, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Both texts are the field's whole content in UTF-8, not the piece typed, since the rules compare
// the old state with the new one.
struct EditCase {
    const char* name;
    RecipeField field;
    std::string before;
    std::string after;
    Recipe recipe;
    bool accepted;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class FieldEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(FieldEdit, FollowsTheFieldsBoundsAndTheEncodingSwitch) {
    const EditCase& c = GetParam();
    EXPECT_EQ(editAccepted(c.field, c.before, c.after, c.recipe.context()), c.accepted);
}

// With othersHold false the Date is measured in UTF-8 although it would fit in Windows-1252
// itself: 25 accents count as 50 bytes and are refused.
const Recipe kCp1252NeedingUtf8{kCp1252, false, ""};

// Not growing in characters does not excuse a Date from the byte limit: 23 accents and "12" are 25
// characters in 48 bytes, and turning the "1" into an accent and dropping the "2" for "1" keeps 25
// characters but makes 49 bytes. For the other fields the Date matters just when the edit itself
// brings on the switch; a field that already held 中, or a recipe already in UTF-8, types on even
// beside a 50-byte Date.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldEdit,
    ::testing::Values(
        EditCase{"DateTypesUpTo25", RecipeField::Date, std::string(24, '1'), std::string(25, '1'),
                 kNewRecipe, true},
        EditCase{"DateStopsAt26", RecipeField::Date, std::string(25, '1'), std::string(26, '1'),
                 kNewRecipe, false},
        EditCase{"DateLoadedOverLongShrinks", RecipeField::Date, std::string(40, '1'),
                 std::string(39, '1'), kNewRecipe, true},
        EditCase{"DateLoadedOverLongDoesNotGrow", RecipeField::Date, std::string(40, '1'),
                 std::string(41, '1'), kNewRecipe, false},
        // Same length in characters, one byte more, still within 48 bytes.
        EditCase{"DateLoadedOverLongTakesAWiderCharacter", RecipeField::Date, std::string(40, '1'),
                 kEAcute + std::string(39, '1'), kNewRecipe, true},
        EditCase{"DateUtf8StopsAt48Bytes", RecipeField::Date, times(kEAcute, 24),
                 times(kEAcute, 24) + "1", kNewRecipe, false},
        EditCase{"DateByteBoundHoldsWhenCharactersDoNotGrow", RecipeField::Date,
                 times(kEAcute, 23) + "12", times(kEAcute, 24) + "1", kNewRecipe, false},
        EditCase{"DateCp1252TakesOneBytePerAccent", RecipeField::Date, times(kEAcute, 24),
                 times(kEAcute, 25), Recipe{kCp1252, true, ""}, true},
        EditCase{"DateOfCp1252RecipeNeedingUtf8IsMeasuredInUtf8", RecipeField::Date,
                 times(kEAcute, 24), times(kEAcute, 25), kCp1252NeedingUtf8, false},
        EditCase{"DateCharacterNeedingUtf8IsMeasuredInUtf8", RecipeField::Date, times(kEAcute, 24),
                 times(kEAcute, 24) + kLStroke, Recipe{kCp1252, true, ""}, false},
        EditCase{"NameTypesUpTo250", RecipeField::RecipeName, std::string(249, 'n'),
                 std::string(250, 'n'), kNewRecipe, true},
        EditCase{"NameStopsAt251", RecipeField::RecipeName, std::string(250, 'n'),
                 std::string(251, 'n'), kNewRecipe, false},
        EditCase{"NameCountsCodePointsNotBytes", RecipeField::RecipeName, times(kEAcute, 249),
                 times(kEAcute, 250), kNewRecipe, true},
        EditCase{"NameLoadedOverLongShrinks", RecipeField::RecipeName, std::string(300, 'n'),
                 std::string(299, 'n'), kNewRecipe, true},
        EditCase{"NameSwitchRefusedWhenTheDateWouldOutgrow", RecipeField::RecipeName, "Pierogi",
                 "Pierogi " + kLStroke, kCp1252LongDate, false},
        EditCase{"NameSwitchAcceptedWhenTheDateFitsInUtf8", RecipeField::RecipeName, "Pierogi",
                 "Pierogi " + kLStroke, kCp1252Date48, true},
        EditCase{"IngredientsHaveNoLimit", RecipeField::Ingredients, "", std::string(100000, 'x'),
                 kNewRecipe, true},
        EditCase{"FromSwitchRefusedWhenTheDateWouldOutgrow", RecipeField::RecipeFrom, "Gran",
                 "Gran " + kHan, kCp1252LongDate, false},
        // The switch was judged when the field first needed UTF-8.
        EditCase{"FromAlreadyNeedingUtf8TypesOn", RecipeField::RecipeFrom, kHan, kHan + kHan,
                 kCp1252LongDate, true},
        EditCase{"FromCp1252TextKeepsCp1252", RecipeField::RecipeFrom, "", "Cr" + kEGrave + "me",
                 kCp1252LongDate, true},
        EditCase{"FromOfUtf8RecipeNeverSwitches", RecipeField::RecipeFrom, "", kHan,
                 Recipe{kUtf8, true, times(kEAcute, 25)}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// insertAccepted gets the inserted text without the text around it, because a memo has no length
// limit to check. 中 passes beside a Date of 48 bytes in UTF-8 and is refused beside one of 50.
TEST(MemoInsert, OnlyTheEncodingSwitchCanRefuseIt) {
    EXPECT_TRUE(insertAccepted(kHan, kNewRecipe.context()));
    EXPECT_TRUE(insertAccepted(kHan, Recipe{kCp1252, true, "1/2/97"}.context()));
    EXPECT_TRUE(insertAccepted(kHan, kCp1252Date48.context()));
    EXPECT_FALSE(insertAccepted(kHan, kCp1252LongDate.context()));
    EXPECT_FALSE(insertAccepted("a\n" + kFlan, kCp1252LongDate.context()));
    // Both è and € have a byte in Windows-1252, so nothing switches and the long Date keeps its 25
    // bytes.
    EXPECT_TRUE(insertAccepted("Cr" + kEGrave + "me\n\xE2\x82\xAC", kCp1252LongDate.context()));
}

// The second argument says whether all the text holds in Windows-1252. A UTF-8 recipe stays UTF-8
// even when it does, so there is no way back.
TEST(WriteEncoding, Cp1252RecipeGoesWhollyToUtf8OnceAnyTextNeedsIt) {
    EXPECT_EQ(writeEncoding(kCp1252, true), kCp1252);
    EXPECT_EQ(writeEncoding(kCp1252, false), kUtf8);
    EXPECT_EQ(writeEncoding(kUtf8, true), kUtf8);
    EXPECT_EQ(writeEncoding(kUtf8, false), kUtf8);
}

struct FitCase {
    const char* name;
    RecipeField field;
    std::string before;
    std::string after;
    Recipe recipe;
    std::optional<std::string> fitted; // nullopt: refused
    // A byte offset into the fitted UTF-8 text, just after the part of the paste that was kept: 25
    // accents give 50. Refused cases leave it at 0, as it is not compared.
    std::size_t cursor = 0;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class PasteFit : public ::testing::TestWithParam<FitCase> {};

// A paste that is too long is shortened rather than refused, unless not even its first character
// fits.
TEST_P(PasteFit, KeepsTheLongestHeadThatFitsAtWholeCharacters) {
    const FitCase& c = GetParam();
    const std::optional<FittedEdit> got = fitEdit(c.field, c.before, c.after, c.recipe.context());
    ASSERT_EQ(got.has_value(), c.fitted.has_value());
    if (!got)
        return;
    EXPECT_EQ(got->text, *c.fitted);
    EXPECT_EQ(got->cursor, c.cursor);
    EXPECT_TRUE(isStrictUtf8(got->text));
    // Ties the two rules together: whatever fitEdit returns must also pass editAccepted from the
    // same starting text, or a shortened paste would be turned down afterwards.
    EXPECT_TRUE(editAccepted(c.field, c.before, got->text, c.recipe.context()));
}

// The cut falls on the inserted part, and the text on both sides of it survives. From "1/97", the
// shared "1/" and "97" take 4 of the 25 characters, so 21 of the 30 pasted digits stay and the
// cursor lands at 2 + 21 = 23, before "97". Fitting stops at the first character that cannot go in
// instead of skipping it, so "abc中def" gives "abc" without "def".
INSTANTIATE_TEST_SUITE_P(
    Table, PasteFit,
    ::testing::Values(
        FitCase{"FitsAsItIs", RecipeField::Date, "1/2", "1/29", kNewRecipe, "1/29", 4},
        FitCase{"DateCutToFit", RecipeField::Date, "1/2", "1/2" + std::string(30, 'y'), kNewRecipe,
                "1/2" + std::string(22, 'y'), 25},
        FitCase{"DateFullRefusesMore", RecipeField::Date, std::string(25, 'x'),
                std::string(25, 'x') + "z", kNewRecipe, std::nullopt},
        FitCase{"DateCutAtWholeFourByteCharacters", RecipeField::Date, "", times(kFlan, 20),
                kNewRecipe, times(kFlan, 12), 48},
        FitCase{"DateCutInTheMiddle", RecipeField::Date, "1/97", "1/" + std::string(30, '2') + "97",
                kNewRecipe, "1/" + std::string(21, '2') + "97", 23},
        FitCase{"DatePasteOverASelection", RecipeField::Date, std::string(25, 'x'),
                std::string(10, 'x') + std::string(30, 'y') + std::string(10, 'x'), kNewRecipe,
                std::string(10, 'x') + std::string(5, 'y') + std::string(10, 'x'), 15},
        // è and é share their first byte: the split keeps whole characters.
        FitCase{"DateTextsSharingALeadByte", RecipeField::Date, kEAcute,
                kEGrave + std::string(30, '1') + kEAcute, kNewRecipe,
                kEGrave + std::string(23, '1') + kEAcute, 25},
        FitCase{"DateCp1252TakesTwentyFiveAccents", RecipeField::Date, "", times(kEAcute, 30),
                Recipe{kCp1252, true, ""}, times(kEAcute, 25), 50},
        FitCase{"NameCutTo250", RecipeField::RecipeName, "", std::string(300, 'p'), kNewRecipe,
                std::string(250, 'p'), 250},
        FitCase{"FromStopsBeforeTheCharacterNeedingUtf8", RecipeField::RecipeFrom, "",
                "abc" + kHan + "def", kCp1252LongDate, "abc", 3},
        FitCase{"FromStartingWithSuchACharacterIsRefused", RecipeField::RecipeFrom, "",
                kHan + "abc", kCp1252LongDate, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Head and tail are byte counts that end at character boundaries and may not overlap. For "aa" and
// "aaa" the head is matched first and uses up the whole old text, which leaves 0 for the tail.
TEST(EditSplitAt, WholeCharacters) {
    using Split = std::pair<std::size_t, std::size_t>; // shared head and tail
    const auto split = [](std::string_view a, std::string_view b) {
        const EditSplit s = splitEdit(a, b);
        return Split(s.prefix, s.suffix);
    };
    EXPECT_EQ(split("1/97", "1/297"), Split(2, 2));
    EXPECT_EQ(split("aa", "aaa"), Split(2, 0));
    EXPECT_EQ(split("abc", "ac"), Split(1, 1));
    // The two letters share the byte C3, but a head of 1 would cut both in half, so it goes back
    // to 0.
    EXPECT_EQ(split(kEAcute, kEGrave), Split(0, 0));
    // The shared tail would start inside the è of the new text.
    EXPECT_EQ(split("x" + kEAcute, "x" + kEGrave + kEAcute), Split(1, 2));
}

// --- keeping track of what Windows-1252 cannot hold ---

// UTF-16 as the widgets hold it, to UTF-8; surrogate pairs become one code point.
std::string utf8Of(std::u16string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // The length is tested before s[i + 1] is read, so a high surrogate at the very end does
        // not reach past the view.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] < 0xE000) {
            // Each half carries ten bits above 0x10000. U+1F36E is D83C DF6E: 0x10000 + (0x3C <<
            // 10) + 0x36E = 0x1F36E. The low half is then skipped, or it would be encoded a second
            // time on its own.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // The lead byte takes the bits above the low six: for ł, 0x142 >> 6 is 5, giving C5,
            // and the low six bits are 2, giving 82.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

struct Replacement {
    // Position and removed count UTF-16 units, as std::u16string::replace does, while Cp1252Spots
    // receives the added text as UTF-8.
    std::size_t position;
    std::size_t removed;
    std::u16string added;
};

struct SpotsCase {
    const char* name;
    std::u16string start;
    // Applied in order, so a position refers to the text as the edits before it left it.
    std::vector<Replacement> edits;
    std::vector<std::size_t> spots; // where they are after the edits
};

void PrintTo(const SpotsCase& c, std::ostream* os) {
    *os << c.name;
}

class Cp1252Tracking : public ::testing::TestWithParam<SpotsCase> {};

TEST_P(Cp1252Tracking, EditByEditAgreesWithLookingAtTheWholeText) {
    const SpotsCase& c = GetParam();
    Cp1252Spots spots;
    spots.assign(utf8Of(c.start));
    std::u16string text = c.start;
    for (const Replacement& r : c.edits) {
        // The tracker sees just the place, the length removed and the new text, not the text
        // around them, so it must shift or drop the positions it already holds.
        spots.replace(r.position, r.removed, utf8Of(r.added));
        text.replace(r.position, r.removed, r.added);
    }
    EXPECT_EQ(spots.positions(), c.spots);
    EXPECT_EQ(spots.holds(), holdsInCp1252(utf8Of(text)));
    Cp1252Spots whole;
    whole.assign(utf8Of(text));
    EXPECT_EQ(whole.positions(), c.spots);
}

// In "łałbł" the spots are 0, 2 and 4. Replacing the three units from 1 by "é中" drops the spot at
// 2, adds one for 中 at 2, and moves the last from 4 to 3, as the text is one unit shorter. A
// four-byte character is one spot, at its first unit.
INSTANTIATE_TEST_SUITE_P(
    Table, Cp1252Tracking,
    ::testing::Values(
        SpotsCase{"AsciiAndAccentsHold", u"Cr\u00e8me", {{5, 0, u" br\u00fbl\u00e9e\n\u20ac"}}, {}},
        SpotsCase{"TypedThenDeleted", u"Soup", {{4, 0, u"\u4e2d"}, {4, 1, u""}}, {}},
        SpotsCase{"InsertionBeforeShifts", u"a\u0142b", {{0, 0, u"xyz"}}, {4}},
        SpotsCase{"DeletionBeforeShifts", u"abc\u0142", {{0, 2, u""}}, {1}},
        SpotsCase{"ReplacementAcrossSpots",
                  u"\u0142a\u0142b\u0142",
                  {{1, 3, u"\u00e9\u4e2d"}},
                  {0, 2, 3}},
        SpotsCase{"DeletingOneOfTwoKeepsTheOther", u"\u0142-\u0142", {{0, 1, u""}}, {1}},
        // U+1F36E takes two units: what follows it is two further on.
        SpotsCase{"FourByteCharactersTakeTwoUnits", u"\U0001F36Ea\u0142", {}, {0, 3}},
        SpotsCase{"InsertingAfterAFourByteCharacter",
                  u"\U0001F36E",
                  {{2, 0, u"\u0142"}, {0, 0, u"\U0001F36E"}},
                  {0, 2, 4}},
        // Holding or not, the C1 code points of Windows-1252's holes hold.
        SpotsCase{"HolesHoldOtherC1CodePointsDoNot", u"\u0081\u0080\u008d", {}, {1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Random edits with a small alphabet: the tracked spots always equal those of
// the whole text.
TEST(Cp1252TrackingRandom, AgreesWithTheWholeTextAfterEveryEdit) {
    // Characters that hold and characters that do not come in equal UTF-8 widths, é beside ł and €
    // beside 中, so a tracker going by byte length would fail.
    const std::u16string alphabet[] = {u"a",      u"\u00e9",     u"\n",    u"\u0142",
                                       u"\u4e2d", u"\U0001F36E", u"\u20ac"};
    // A fixed seed lets a failing step be reproduced with the same standard library.
    std::mt19937 rng(1997);
    std::u16string text;
    Cp1252Spots spots;
    const auto pick = [&](std::size_t n) {
        // Both ends are included, which is why an index into the alphabet is picked with its size
        // less one.
        return std::uniform_int_distribution<std::size_t>(0, n)(rng);
    };
    // A place between whole characters: never inside a surrogate pair.
    const auto boundary = [&](std::size_t at) {
        while (at > 0 && at < text.size() && text[at] >= 0xDC00 && text[at] < 0xE000)
            --at;
        return at;
    };
    for (int step = 0; step < 2000; ++step) {
        const std::size_t position = boundary(pick(text.size()));
        // As position is already a boundary, moving end back cannot take it below position, so the
        // unsigned subtraction further down does not wrap.
        const std::size_t end = boundary(std::min(text.size(), position + pick(6)));
        std::u16string added;
        // One step in five adds nothing and so can just delete; the others add up to four
        // characters.
        for (std::size_t n = pick(step % 5 == 0 ? 0 : 4); n > 0; --n)
            added += alphabet[pick(std::size(alphabet) - 1)];
        spots.replace(position, end - position, utf8Of(added));
        text.replace(position, end - position, added);
        Cp1252Spots whole;
        whole.assign(utf8Of(text));
        // Stops at the first difference, since the steps after it would build on positions that
        // are already wrong.
        ASSERT_EQ(spots.positions(), whole.positions()) << "step " << step;
    }
}

} // namespace
