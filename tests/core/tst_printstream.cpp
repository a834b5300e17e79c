/*
 * Drives a text stream that turns writes into positioned draws, line ends and page breaks, plus
 * the recipe printout built on it, against a recording surface instead of a printer. A fixture
 * sets page size and character widths on the surface, opens the stream, writes text, then compares
 * the surface's log of "job", "draw x,y text", "page" and "end" entries with coordinates worked
 * out by hand. Parameterised suites cover the boundaries of tab stops, page breaks and
 * 128-character loads. A randomised test compares two ways of finding where a line breaks. The
 * last group checks the layout, fonts and line heights of a whole recipe.
 */
#include "casenames.h"
#include "core/printout.h"
#include "core/printstream.h"
#include "recordingsurface.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace larnowe;
using larnowe::test::caseName;
using larnowe::test::RecordingSurface;

namespace {

using larnowe::test::PrintTo;

// Gives the text that should reach the surface as draws, since tabs, line ends and form feeds only
// move the position. Working byte by byte is fine for UTF-8, because the bytes of a multi-byte
// character are all 0x80 or above and cannot equal one of these four.
std::string withoutControls(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '\t' && c != '\n' && c != '\f' && c != '\r')
            out += c;
    }
    return out;
}

// Leaves out "job" and "end", so that tests about layout list only what affects position.
std::vector<std::string> drawsAndPages(const RecordingSurface& s) {
    std::vector<std::string> out;
    for (const std::string& e : s.log) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (e.rfind("draw", 0) == 0 || e == "page")
            out.push_back(e);
    }
    return out;
}

using Lines = std::vector<std::string>;

// One character short of a buffer load, and exactly one load: the stream ends a run after 128
// characters, so whatever follows these strings lands on or just past that boundary.
const std::string a127(127, 'a');
const std::string a128(128, 'a');

// Regular 12 pt at 144 dpi: characters 10 dots, cell 24, a line with text 26.
class PrintStreamTest : public ::testing::Test {
protected:
    // Must be declared before the stream, which refers to it: members are destroyed in reverse
    // order, and a stream that is still open ends its job on the surface when destroyed.
    RecordingSurface surface;
    PrinterTextStream stream{surface};

    // The default page is large enough that short texts meet neither edge, so a test passes only
    // the dimension it is about. A failed ASSERT_TRUE returns from this helper, not from the test
    // that called it.
    void open(int width = 1000, int height = 100000) {
        surface.width = width;
        surface.height = height;
        ASSERT_TRUE(stream.open());
    }
};

// Dots are points x dpi / 72, with halves rounded away from zero: 3 pt at 36 dpi is 1.5 and gives
// 2, -3 pt gives -2, while 1 pt at 35 dpi is 0.486 and gives 0.
TEST(PointsToDots, RoundsToNearestDot) {
    struct Case {
        int points, dpi, dots;
    };
    const Case cases[] = {{12, 72, 12},    {12, 144, 24}, {14, 96, 19}, {10, 96, 13},
                          {9, 96, 12},     {3, 36, 2},    {1, 36, 1},   {1, 35, 0},
                          {36, 1200, 600}, {8, 600, 67},  {0, 600, 0},  {-3, 36, -2}};
    for (const Case& c : cases)
        EXPECT_EQ(pointsToDots(c.points, c.dpi), c.dots) << c.points << " pt at " << c.dpi;
}

TEST_F(PrintStreamTest, OpenStartsAnUnnamedJobAndCloseEndsIt) {
    surface.width = 640;
    surface.height = 900;
    ASSERT_TRUE(stream.open());
    EXPECT_TRUE(stream.isOpen());
    EXPECT_EQ(stream.width(), 640);
    EXPECT_EQ(stream.height(), 900);
    // The refused second open must leave the running job alone: the log below still shows a single
    // job.
    EXPECT_FALSE(stream.open()) << "one job per stream at a time";
    stream.write("ab");
    stream.close();
    // After close, a write is dropped and a second close adds no further "end".
    stream.write("lost");
    stream.close();
    EXPECT_EQ(surface.log, (Lines{"job ''", "draw 0,0 ab", "end"}));
}

TEST_F(PrintStreamTest, RefusedJobLeavesStreamClosedAndSilent) {
    surface.onStartJob = [] { return false; };
    EXPECT_FALSE(stream.open());
    EXPECT_FALSE(stream.isOpen());
    stream.write("text");
    stream.close();
    EXPECT_TRUE(surface.log.empty());
    // A closed stream does not even measure text, so a write costs the surface nothing.
    EXPECT_EQ(surface.measures, 0);
}

TEST(PrintStreamLifetime, DestroyingAnOpenStreamEndsTheJob) {
    RecordingSurface surface;
    {
        PrinterTextStream stream(surface);
        ASSERT_TRUE(stream.open());
    }
    // Read after the inner scope has ended, because the "end" entry is logged by the stream's
    // destructor.
    EXPECT_EQ(surface.log, (Lines{"job ''", "end"}));
}

TEST_F(PrintStreamTest, FontChangeAppliesToLaterWritesAtDeviceHeight) {
    open();
    stream.setFont({"Arial", ColorValue::system(ColorValue::SystemColor::WindowText), 10, {}});
    stream.write("a");
    // The single-attribute setters keep the rest of the font, so "b" is still drawn in Arial. At
    // 144 dpi a point is two dots: 10 pt gives 20 and 14 pt gives 28.
    stream.setFontSize(14);
    stream.setFontStyle({.italic = true});
    stream.setFontColor(ColorValue::bgr(0x0000FF));
    stream.write("b");
    ASSERT_EQ(surface.draws().size(), 2u);
    EXPECT_EQ(surface.draws()[0].face, "Arial");
    EXPECT_TRUE(surface.draws()[0].color.isSystem());
    EXPECT_EQ(surface.draws()[0].heightDots, 20);
    EXPECT_EQ(surface.draws()[1].face, "Arial");
    EXPECT_EQ(surface.draws()[1].color, ColorValue::bgr(0x0000FF));
    EXPECT_EQ(surface.draws()[1].heightDots, 28);
    EXPECT_TRUE(surface.draws()[1].style.italic);
}

// Ten characters of 10 dots fill the width of 100 exactly and still fit. Breaks go by character,
// not by word, so the space that did not fit opens the second line and counts towards x: 4 x 10 =
// 40.
TEST_F(PrintStreamTest, LineWiderThanPageBreaksAfterLastFittingCharacter) {
    open(100);
    stream.write("abcdefghij klm");
    EXPECT_EQ(surface.log, (Lines{"job ''", "draw 0,0 abcdefghij", "draw 0,26  klm"}));
    EXPECT_EQ(stream.x(), 40);
}

// After nine characters x is 90, and "j" would end at 100, beyond 95. The whole run moves down,
// and no empty draw is logged for the old line.
TEST_F(PrintStreamTest, RunWhoseFirstCharacterDoesNotFitStartsANewLine) {
    open(95);
    stream.write("abcdefghi");
    stream.write("jk");
    EXPECT_EQ(drawsAndPages(surface), (Lines{"draw 0,0 abcdefghi", "draw 0,26 jk"}));
}

// Width 25 holds two characters of 10 dots whatever their length in bytes, so the break falls
// after four bytes on the first line and the second line takes seven.
TEST_F(PrintStreamTest, MultiByteCharactersAreNeverSplit) {
    open(25);
    stream.write("\xC3\xA9\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8D\xB0"); // é é € 🍰
    EXPECT_EQ(drawsAndPages(surface),
              (Lines{"draw 0,0 \xC3\xA9\xC3\xA9", "draw 0,26 \xE2\x82\xAC\xF0\x9F\x8D\xB0"}));
    EXPECT_FALSE(surface.splitCharacterSeen);
}

// A character too wide for any line still has to be placed, or the search for a fitting prefix
// would make no progress. It is drawn at x 0, moving to a new line first only if x is not already
// 0, and it leaves x at 500, so the next character wraps as well.
TEST_F(PrintStreamTest, CharacterWiderThanThePageGetsALineOfItsOwn) {
    surface.widths[U'W'] = 500;
    open(100);
    stream.write("aWb");
    stream.write("W");
    EXPECT_EQ(stream.x(), 500);
    stream.write("c");
    // The line end moves from 104 to 130 and the tab to x 80. "W" does not fit there, so it goes
    // down another 26 to 156, and nothing is drawn at 130.
    stream.write("\n\tW"); // not at the left edge yet: a new line first
    stream.write("\fW");   // at the left edge of a new page: placed at once
    EXPECT_EQ(drawsAndPages(surface),
              (Lines{"draw 0,0 a", "draw 0,26 W", "draw 0,52 b", "draw 0,78 W", "draw 0,104 c",
                     "draw 0,156 W", "page", "draw 0,0 W"}));
}

struct TabCase {
    const char* name;
    const char* text; // 'a' is 10 dots, 'i' 1 dot; ends with the 'b' looked at
    int pageWidth;
    int x, y; // where 'b' goes
};

class PrintStreamTab : public PrintStreamTest, public ::testing::WithParamInterface<TabCase> {};

// Stops are multiples of T, and the target must lie strictly beyond x + 1. From 78 the stop at 80
// is beyond 79 and is taken; from 79 it is not beyond 80, so the tab goes on to 160. A stop
// greater than the page width starts a new line at x 0 instead.
TEST_P(PrintStreamTab, MovesToNextStopBeyondXPlusOne) {
    // One-dot characters allow x to be set to 78 or 79, which the 10-dot ones cannot reach.
    surface.widths[U'i'] = 1;
    open(GetParam().pageWidth);
    stream.write(GetParam().text);
    ASSERT_FALSE(surface.draws().empty());
    EXPECT_EQ(surface.draws().back().text, "b");
    EXPECT_EQ(surface.draws().back().x, GetParam().x);
    EXPECT_EQ(surface.draws().back().y, GetParam().y);
}

// T = 8 x 10 dots.
INSTANTIATE_TEST_SUITE_P(
    Stops, PrintStreamTab,
    ::testing::Values(TabCase{"AtTheLeftEdge", "\tb", 1000, 80, 0},
                      TabCase{"FromX78", "aaaaaaaiiiiiiii\tb", 1000, 80, 0},
                      TabCase{"FromX79", "aaaaaaaiiiiiiiii\tb", 1000, 160, 0},
                      TabCase{"FromX80", "aaaaaaaa\tb", 1000, 160, 0},
                      TabCase{"TwoTabs", "a\t\tb", 1000, 160, 0},
                      TabCase{"StopPastThePageEdge", "aaaaaaaaa\tb", 100, 0, 26}, // 160 > W
                      TabCase{"StopBeforeThePageEdge", "aaaaaaaaa\tb", 170, 160, 0},
                      // landing on W itself keeps the line
                      TabCase{"StopOnThePageEdge", "aaaaaaaaa\t\nb", 160, 0, 26}),
    caseName);

// The tab's stop at 80 exceeds 50, so it moves down 24. The line holding "x" adds 26, giving 50,
// and the empty line adds 24, giving 74. The two extra dots belong only to lines with text.
TEST_F(PrintStreamTest, TabAndLineFeedOnAnEmptyLineAdvanceByCellHeight) {
    open(50);
    stream.write("\tx\n\ny");
    // The tab passes W on a line with nothing on it yet: cell height only.
    EXPECT_EQ(drawsAndPages(surface), (Lines{"draw 0,24 x", "draw 0,74 y"}));
}

// Only the line feed ends a line: "cd" carries on at x 20 after the lone carriage return, and
// "\r\n" counts as one line end, not two.
TEST_F(PrintStreamTest, LoneCarriageReturnDoesNotMove) {
    open();
    stream.write("ab\rcd\r\nef");
    EXPECT_EQ(drawsAndPages(surface), (Lines{"draw 0,0 ab", "draw 20,0 cd", "draw 0,26 ef"}));
}

// The line height reached before the form feed lasts until the next line end. "cd" alone would
// need 26, but "x" lands at 30 because of the 14 pt text on the page before.
TEST_F(PrintStreamTest, FormFeedContinuesTopLeftOfNextPageKeepingLineHeight) {
    open();
    stream.setFontSize(14); // line height 30
    stream.write("AB\f");
    stream.setFontSize(12);
    stream.write("cd\nx");
    EXPECT_EQ(drawsAndPages(surface), (Lines{"draw 0,0 AB", "page", "draw 0,0 cd", "draw 0,30 x"}));
    EXPECT_EQ(surface.draws().back().page, 2);
}

struct PageCase {
    const char* name;
    const char* text;
    int pageHeight;
    Lines expected;
};

class PrintStreamPageBreak : public PrintStreamTest,
                             public ::testing::WithParamInterface<PageCase> {};

// The check runs at the line end itself, before any following text is seen, so a text that ends
// with a line end can leave a blank last page. With height 78 the test is 26 > 26 and the line
// stays; with 77 it is 26 > 25 and the page breaks.
TEST_P(PrintStreamPageBreak, BreaksWhenYExceedsHeightLessTwoLineHeights) {
    open(1000, GetParam().pageHeight);
    stream.write(GetParam().text);
    EXPECT_EQ(drawsAndPages(surface), GetParam().expected);
}

// After "a": Y 26, LH 26, so the test is 26 > H - 52. After an empty line: 24 > H.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, PrintStreamPageBreak,
    ::testing::Values(
        PageCase{"AfterTextHeight78Stays", "a\nb", 78, {"draw 0,0 a", "draw 0,26 b"}},
        PageCase{"AfterTextHeight77Breaks", "a\nb", 77, {"draw 0,0 a", "page", "draw 0,0 b"}},
        PageCase{"AfterEmptyLineHeight24Stays", "\nb", 24, {"draw 0,24 b"}},
        PageCase{"AfterEmptyLineHeight23Breaks", "\nb", 23, {"page", "draw 0,0 b"}},
        // taken with nothing after
        PageCase{"LastLineEndHeight77Breaks", "a\n", 77, {"draw 0,0 a", "page"}},
        PageCase{"ThreeEmptyLinesHeight72Stay", "\n\n\nb", 72, {"draw 0,72 b"}},
        PageCase{"ThreeEmptyLinesHeight71Break", "\n\n\nb", 71, {"page", "draw 0,0 b"}}),
    caseName);

struct LoadCase {
    const char* name;
    // Owned rather than a const char*, because the cases build their text by concatenation and a
    // pointer into such a temporary would dangle.
    std::string text;
    int pageWidth;
    Lines expected;
};

class PrintStreamBufferLoad : public PrintStreamTest,
                              public ::testing::WithParamInterface<LoadCase> {};

// The count is in characters, not bytes, and a line break does not restart it. In the last case
// 100 characters fill the first line and 28 the second; the load then ends, so "aa" is a separate
// draw at 28 x 10 = 280 on the same line.
TEST_P(PrintStreamBufferLoad, RunsEndAtEvery128thCharacter) {
    open(GetParam().pageWidth);
    stream.write(GetParam().text);
    EXPECT_EQ(drawsAndPages(surface), GetParam().expected);
    EXPECT_FALSE(surface.splitCharacterSeen);
}

INSTANTIATE_TEST_SUITE_P(
    Loads, PrintStreamBufferLoad,
    ::testing::Values(
        LoadCase{"OneWholeLoad", a128, 100000, {"draw 0,0 " + a128}},
        LoadCase{"SecondLoad", a128 + "aa", 100000, {"draw 0,0 " + a128, "draw 1280,0 aa"}},
        // the 128th character is two bytes long and stays whole
        LoadCase{"TwoByteCharacterLast",
                 a127 + "\xC3\xA9" + "b",
                 100000,
                 {"draw 0,0 " + a127 + "\xC3\xA9", "draw 1280,0 b"}},
        LoadCase{"InvalidByteLast",
                 a127 + "\xFF" + "b",
                 100000,
                 {"draw 0,0 " + a127 + "\xFF", "draw 1280,0 b"}},
        // a run broken at the page edge and again by the buffer load
        LoadCase{"PageEdgeAndLoad",
                 a128 + "aa",
                 1000,
                 {"draw 0,0 " + std::string(100, 'a'), "draw 0,26 " + std::string(28, 'a'),
                  "draw 280,26 aa"}}),
    caseName);

struct FormCase {
    const char* name;
    std::string form; // written after 126 'a' and before a 'b'
    bool oneCharacter;
};

// Prints the name in place of the form's bytes, some of which are not valid UTF-8. googletest
// finds this overload through the argument's namespace, so it has to stay beside FormCase.
void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

class PrintStreamUtf8 : public PrintStreamTest, public ::testing::WithParamInterface<FormCase> {};

// The stream splits text as the codec does: each byte of an ill-formed
// sequence is a character, so its second byte is the 128th of the first load.
TEST_P(PrintStreamUtf8, CountsCharactersAsTheCodecDoes) {
    // A well-formed sequence makes 126 + 1 + 1 = 128 characters, which is one draw. In an
    // ill-formed one each byte counts, so its first two bytes are characters 127 and 128, and the
    // rest goes into a second draw with the "b". For the truncated form that rest is empty.
    const FormCase& c = GetParam();
    open(100000);
    const std::string a126(126, 'a');
    stream.write(a126 + c.form + "b");
    Lines texts;
    for (const larnowe::test::RecordedDraw& d : surface.draws())
        texts.push_back(d.text);
    const Lines expected = c.oneCharacter
                               ? Lines{a126 + c.form + "b"}
                               : Lines{a126 + c.form.substr(0, 2), c.form.substr(2) + "b"};
    EXPECT_EQ(texts, expected);
}

INSTANTIATE_TEST_SUITE_P(Forms, PrintStreamUtf8,
                         ::testing::Values(FormCase{"Euro", "\xE2\x82\xAC", true},
                                           FormCase{"FourByte", "\xF0\x9F\x8D\xB0", true},
                                           FormCase{"OverlongThreeByte", "\xE0\x80\xAF", false},
                                           FormCase{"Surrogate", "\xED\xA0\x80", false},
                                           FormCase{"AboveMax", "\xF4\x90\x80\x80", false},
                                           FormCase{"Truncated", "\xE2\x82", false}),
                         caseName);

// startX must be a multiple of 10 and no greater than pageWidth, because the test reaches it by
// writing startX / 10 characters on one line.
struct MeasureCase {
    const char* name;
    int pageWidth;
    int startX; // where the run begins
};

class PrintStreamMeasureCount : public PrintStreamTest,
                                public ::testing::WithParamInterface<MeasureCase> {};

// Bounds the cost of the stream's default search. At width 150 a line holds 15 characters, so
// shortening 128 characters one at a time would take 114 measurements for the first line alone and
// 99 for the second, far over the limit of 129.
TEST_P(PrintStreamMeasureCount, AtMostOneMeasurementPerCharacterPlusOne) {
    open(GetParam().pageWidth);
    stream.write(std::string(static_cast<std::size_t>(GetParam().startX / 10), 'x'));
    // Taken after the leading "x" characters, so that only the measurements for the 128 characters
    // are counted.
    const int before = surface.measures;
    stream.write(a128);
    EXPECT_LE(surface.measures - before, 129);
    EXPECT_EQ(withoutControls(surface.drawnText()),
              std::string(GetParam().startX / 10, 'x') + a128);
}

INSTANTIATE_TEST_SUITE_P(Widths, PrintStreamMeasureCount,
                         ::testing::Values(MeasureCase{"Width100000From0", 100000, 0},
                                           MeasureCase{"Width1000From0", 1000, 0},
                                           MeasureCase{"Width1000From990", 1000, 990},
                                           MeasureCase{"Width300From0", 300, 0},
                                           MeasureCase{"Width300From150", 300, 150},
                                           MeasureCase{"Width150From0", 150, 0}),
                         caseName);

// An empty optional leaves the surface's own figure in place; a value replaces it, so the cell
// height and the average width can be made zero or negative one at a time.
struct Degenerate {
    const char* name;
    int width, height;
    std::optional<int> cell, average;
};

class PrintStreamDegenerate : public PrintStreamTest,
                              public ::testing::WithParamInterface<Degenerate> {};

// A hang shows as the test's timeout.
TEST_P(PrintStreamDegenerate, EveryCharacterIsDrawnOnceAndTheJobEnds) {
    // The metrics are in place before the stream opens. The zero-width "z" adds a character that
    // does not advance x.
    surface.fixedCell = GetParam().cell;
    surface.fixedAverage = GetParam().average;
    surface.widths[U'z'] = 0;
    open(GetParam().width, GetParam().height);
    const std::string text = "ab\tc\t\td\ne\f\r\nfz\xC3\xA9zz\tg h\n\n";
    stream.write(text);
    stream.close();
    // Only the order and completeness of the text are checked, not positions, since sizes like
    // these have no sensible layout. Each character must appear exactly once, even when none fits
    // the page.
    EXPECT_EQ(surface.drawnText(), withoutControls(text));
    EXPECT_EQ(surface.log.back(), "end");
}

INSTANTIATE_TEST_SUITE_P(Surfaces, PrintStreamDegenerate,
                         ::testing::Values(Degenerate{"ZeroWidth", 0, 1000, {}, {}},
                                           Degenerate{"NegativeWidth", -50, 1000, {}, {}},
                                           Degenerate{"NarrowerThanACharacter", 5, 1000, {}, {}},
                                           Degenerate{"ZeroHeight", 1000, 0, {}, {}},
                                           Degenerate{"NegativeHeight", 1000, -100, {}, {}},
                                           Degenerate{"ZeroCell", 1000, 1000, 0, {}},
                                           Degenerate{"ZeroAverageWidth", 1000, 1000, {}, 0},
                                           Degenerate{"NegativeAverageWidth", 1000, 1000, {}, -3},
                                           Degenerate{"AllZero", 0, 0, 0, 0}),
                         caseName);

// The bisecting search must give the lines the described one-at-a-time search
// gives, for any text and width, while widths grow with the prefix.
TEST(PrintStreamFitSearch, BisectMatchesDroppingOneCharacterAtATime) {
    const std::vector<std::string> alphabet = {
        "a", "i", "A", "V", " ", "W", "\t", "\r\n", "\n", "\f", "\xC3\xA9", "\xE2\x82\xAC", "\xFF"};
    // The fixed seed repeats the same cases on every run with one standard library. The
    // distributions are implementation-defined, so another library may produce other texts from
    // it.
    std::mt19937 rng(20240517);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = std::uniform_int_distribution<int>(0, 400)(rng);
        for (int i = 0; i < length; ++i) {
            const int pick = std::uniform_int_distribution<int>(0, 30)(rng);
            // Picks beyond the alphabet's 13 entries become "a", which therefore comes up 19 times
            // in 31. That gives runs long enough to wrap between the rarer wide characters and
            // controls.
            text += alphabet[static_cast<std::size_t>(pick) < alphabet.size() ? pick : 0];
        }
        // The range includes negative widths and ones below the 250 dots of "W", so oversized
        // characters come up along with ordinary wrapping.
        const int width = std::uniform_int_distribution<int>(-10, 600)(rng);
        const int height = std::uniform_int_distribution<int>(0, 400)(rng);
        const bool bold = round % 3 == 0;

        // Each search gets a surface of its own with identical settings, and the logs are compared
        // whole, so a difference in any position, page break or split of the text fails.
        RecordingSurface surfaces[2];
        for (int mode = 0; mode < 2; ++mode) {
            RecordingSurface& s = surfaces[mode];
            s.width = width;
            s.height = height;
            s.widths = {{U'i', 3}, {U'W', 250}, {0xFF, 7}};
            s.kernAV = 4;
            PrinterTextStream stream(s);
            stream.setFitSearch(mode == 0 ? PrinterTextStream::FitSearch::Bisect
                                          : PrinterTextStream::FitSearch::DropLastChar);
            ASSERT_TRUE(stream.open());
            stream.setFontStyle({.bold = bold});
            stream.write(text);
            stream.close();
        }
        ASSERT_EQ(surfaces[0].log, surfaces[1].log) << "text '" << text << "' width " << width;
        ASSERT_EQ(surfaces[0].drawnText(), withoutControls(text));
        ASSERT_FALSE(surfaces[0].splitCharacterSeen);
    }
}

// --- the printout ---

class PrintoutTest : public ::testing::Test {
protected:
    RecordingSurface surface;
    PrintSettings settings;

    // The stream is opened and closed here, not by printRecipeCopy, which writes to a job that is
    // already running. Settings are read at the call, so a test changes them beforehand.
    void print(const RecipeFields& recipe) {
        PrinterTextStream stream(surface);
        ASSERT_TRUE(stream.open());
        printRecipeCopy(stream, settings, recipe);
        stream.close();
    }
};

// The fixed wording is printed even when all fields are empty. The title line is 28 + 2 = 30 dots
// high and the next 24 + 2 = 26, which puts the last at 56. The three blanks are a draw of their
// own at 12 x 10 = 120.
TEST_F(PrintoutTest, EmptyRecipePrintsThreeLines) {
    print({});
    EXPECT_EQ(surface.log, (Lines{"job ''", "draw 0,0  () from: ", "draw 0,30 Ingredients: ",
                                  "draw 0,56 Directions: ", "draw 120,56    ", "end"}));
    for (const auto& d : surface.draws()) {
        EXPECT_EQ(d.face, "Courier New");
        EXPECT_EQ(d.color, ColorValue::bgr(0));
        EXPECT_EQ(d.style, FontStyle{});
    }
    EXPECT_EQ(surface.draws()[0].heightDots, 28); // 14 pt
    EXPECT_EQ(surface.draws()[1].heightDots, 24); // 12 pt
}

TEST_F(PrintoutTest, RowsTakeTheirTextsFontsAndStyles) {
    settings.fontName = "Arial";
    settings.colour = ColorValue::bgr(0x00FF00);
    settings.size = 10;
    settings.titleStyle = {.underline = true};
    surface.width = 100000;
    // Fields go by position: date, title, ingredients, directions, source.
    print({"1/2/99", "Soup", "water\r\nsalt", "boil", "Gran"});

    struct Row {
        const char* text;
        int heightDots;
        bool styled;
    };
    // The title is two points larger than the set size: 10 + 2 = 12 pt, or 24 dots. Only the title
    // and the headings take titleStyle; the recipe's own text and the three blanks after the
    // directions are plain.
    const Row rows[] = {{"Soup (1/2/99) from: Gran", 24, true},
                        {"Ingredients: ", 20, true},
                        {"water", 20, false},
                        {"salt", 20, false},
                        {"Directions: ", 20, true},
                        {"boil   ", 20, false}};
    // Fatal on a mismatch, because the loop and the checks after it index draws by row.
    ASSERT_EQ(surface.draws().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& d = surface.draws()[i];
        EXPECT_EQ(d.text, rows[i].text);
        EXPECT_EQ(d.face, "Arial") << i;
        EXPECT_EQ(d.color, ColorValue::bgr(0x00FF00)) << i;
        EXPECT_EQ(d.heightDots, rows[i].heightDots) << i;
        EXPECT_EQ(d.style, rows[i].styled ? settings.titleStyle : FontStyle{}) << i;
    }
    // Ingredients follow the heading on its line; directions start a fresh one.
    EXPECT_EQ(surface.draws()[2].x, 130);
    EXPECT_EQ(surface.draws()[2].y, surface.draws()[1].y);
    EXPECT_EQ(surface.draws()[3].x, 0);
    EXPECT_EQ(surface.draws()[4].x, 0);
    EXPECT_GT(surface.draws()[4].y, surface.draws()[3].y);
}

struct LineHeightCase {
    const char* name;
    int boldExtraHeight;
    int ingredientsY, directionsY;
};

class PrintoutLineHeight : public PrintoutTest,
                           public ::testing::WithParamInterface<LineHeightCase> {};

// A cell raises the line height only if it exceeds the height already reached, the two extra dots
// included. With bold two dots shorter the heading gives 22 + 2 = 24, and the regular 24 does not
// exceed it, so the line stays 24. With three dots shorter the heading gives 23, so the regular
// cell takes over with 24 + 2 = 26.
TEST_P(PrintoutLineHeight, MixedFontsOnOneLineTakeTheTallerPlusTwo) {
    settings.titleStyle = {.bold = true};
    surface.boldExtraHeight = GetParam().boldExtraHeight;
    print({"", "Stew", "beef", "", ""});
    // The draws are title, ingredients heading, "beef", directions heading and blanks, so indexes
    // 1 and 3 below are the two headings.
    ASSERT_EQ(surface.draws().size(), 5u);
    EXPECT_EQ(surface.draws()[1].y, GetParam().ingredientsY);
    EXPECT_EQ(surface.draws()[3].y, GetParam().directionsY);
}

// Title: 14 pt bold cell (28 + extra) + 2. Second line: 12 pt bold cell + 2,
// unless the regular cell (24) is taller than that.
INSTANTIATE_TEST_SUITE_P(Cells, PrintoutLineHeight,
                         ::testing::Values(LineHeightCase{"BoldOneDotTaller", 1, 31, 31 + 27},
                                           LineHeightCase{"BoldOneDotShorter", -1, 29, 29 + 25},
                                           LineHeightCase{"BoldTwoDotsShorter", -2, 28, 28 + 24},
                                           LineHeightCase{"BoldThreeDotsShorter", -3, 27, 27 + 26}),
                         caseName);

// The text's own line end closes the "salt" line, and the one printed before the directions
// heading then closes an empty line. Ingredients without a trailing line end leave no such gap.
TEST_F(PrintoutTest, IngredientsEndingWithLineEndLeaveOneCellHighEmptyLine) {
    settings.titleStyle = {.bold = true};
    print({"", "", "salt\r\n", "", ""});
    // Title 31, ingredients line 27 (bold heading), empty line: the regular cell, 24.
    ASSERT_EQ(surface.draws().size(), 5u);
    EXPECT_EQ(surface.draws()[3].text, "Directions: ");
    EXPECT_EQ(surface.draws()[3].y, 31 + 27 + 24);
}

TEST_F(PrintoutTest, DirectionsEndingAtPageBreakLeaveThreeBlanksOnTheLastPage) {
    // Lines at Y 0, 30, 56; after the third Y is 82 > 120 - 2 x 26.
    surface.height = 120;
    // The earlier line ends stay on the page: 30 is not above 120 - 60, nor 56 above 120 - 52 =
    // 68. The line end after "stir" gives 82, so the page turns before the blanks are written, and
    // they become the only text on page two.
    print({"", "", "salt", "stir\r\n", ""});
    EXPECT_EQ(Lines(surface.log.end() - 4, surface.log.end()),
              (Lines{"draw 120,56 stir", "page", "draw 0,0    ", "end"}));
    // Exactly one page break: the blanks have no line end after them, so nothing triggers another.
    EXPECT_EQ(std::count(surface.log.begin(), surface.log.end(), "page"), 1);
}

} // namespace
