/*
 * Pins down the bytes of a recipe record: five text fields in a fixed order, each ended by two
 * NULs. Writing is compared with exact bytes and, through a sink, with the number of write calls.
 * Reading runs from memory and through sources of several chunk sizes, and the results have to
 * agree. A bad or unfinished Date rejects the record, an end of data in a later field loads it cut
 * short, and a failing source gives a read error that keeps the completed fields. The worked
 * example and the short field constants are shared by the tests and their tables.
 */
#include "casenames.h"
#include "core/endofdata.h"
#include "core/ovkrecord.h"
#include "core/saverecord.h"
#include "failingsource.h"
#include "memorysource.h"
#include "savetext.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace larnowe;
using larnowe::test::caseName;
using larnowe::test::FailingSource;
using larnowe::test::MemorySource;
using namespace std::string_literals;
using namespace std::string_view_literals;

// Everything here is internal: helper names like LoadCase must not meet those
// of other test files in the one test binary.
namespace {

using larnowe::test::PrintTo;

// One line per field: 8 + 6 + 13 + 2 + 4 = 33 bytes. The s suffix applies to the whole joined
// literal and keeps its NULs; building the string from a plain char pointer would stop at the
// first one.
const std::string kWorkedExample = "\x31\x2F\x32\x2F\x39\x37\x00\x00"
                                   "\x53\x6F\x75\x70\x00\x00"
                                   "\x57\x61\x74\x65\x72\x0D\x0A\x53\x61\x6C\x74\x00\x00"
                                   "\x00\x00"
                                   "\x4D\x65\x00\x00"s;
const RecipeFields kWorkedFields{"1/2/97", "Soup", "Water\r\nSalt", "", "Me"};

// Each load runs over memory and through a source in several chunk sizes, so
// every case also crosses chunk boundaries at every position.
std::vector<LoadResult> loadAllWays(const std::string& bytes) {
    // The first result comes straight from memory. The other five each get a fresh source, because
    // a load consumes the one it reads.
    std::vector<LoadResult> results{decodeRecipe(std::string_view(bytes))};
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64} * 1024}) {
        MemorySource source(bytes, chunk);
        results.push_back(decodeRecipe(source));
    }
    return results;
}

std::string repeat(char c, std::size_t n) {
    return std::string(n, c);
}

TEST(OvkRecordWrite, WorkedExampleIsTheExactBytes) {
    const std::string bytes = encodeRecipe(kWorkedFields);
    EXPECT_EQ(bytes.size(), 33u);
    EXPECT_EQ(bytes, kWorkedExample);
}

// Five empty fields still write their terminators, 5 * 2 bytes.
TEST(OvkRecordWrite, AllEmptyIsTenNuls) {
    EXPECT_EQ(encodeRecipe({}), std::string(10, '\0'));
}

// The loader takes this same byte as the end of the data, so such a record is written faithfully
// but does not read back as the same fields.
TEST(OvkRecordWrite, CtrlZIsWrittenUnchanged) {
    EXPECT_EQ(encodeRecipe({"1\x1A", "", "", "", ""}), "1\x1A"s + std::string(10, '\0'));
}

// Collects what is written and can refuse one call, chosen by its index counted from zero. The
// default of -1 matches no index, so no write fails.
class CollectingSink final : public ByteSink {
public:
    explicit CollectingSink(int failOnWrite = -1) : m_failOn(failOnWrite) {}
    bool write(const char* data, std::size_t n) override {
        // The call is counted before the outcome is decided, so a refused write shows in writes()
        // but adds no bytes. With an index of 2, two calls succeed, the third fails and writes()
        // gives 3.
        if (m_writes++ == m_failOn)
            return false;
        bytes.append(data, n);
        return true;
    }
    std::string bytes;
    int writes() const { return m_writes; }

private:
    int m_failOn;
    int m_writes = 0;
};

// The save's writer: the record's bytes to a sink, from the bytes kept and
// from text alike, stopping at the first failed write.
SaveInput keptBytes(const RecipeFields& fields) {
    SaveInput input;
    // Each field is copied into a string that the input shares ownership of, so the result does
    // not depend on the caller's fields staying alive.
    for (int i = 0; i < kRecipeFieldCount; ++i)
        input.fields[std::size_t(i)].unchanged =
            std::make_shared<const std::string>(fieldAt(fields, i));
    return input;
}

TEST(OvkRecordWrite, SinkGetsTheSameBytesAndStopsAtTheFirstFailure) {
    SavedRecord out;
    CollectingSink ok;
    EXPECT_TRUE(writeSave(keptBytes(kWorkedFields), ok, out));
    EXPECT_EQ(ok.bytes, kWorkedExample);
    // The record handed back through out must describe the same bytes that went to the sink.
    EXPECT_EQ(encodeRecord(out.views()), kWorkedExample);

    CollectingSink failing(2); // Date, its terminator, then the Recipe Name fails
    EXPECT_FALSE(writeSave(keptBytes(kWorkedFields), failing, out));
    EXPECT_EQ(failing.writes(), 3);
    EXPECT_EQ(failing.bytes, "1/2/97\0\0"s);
}

// A field of several MiB reaches the sink whole, in pieces of a MiB, as it is
// kept and as it is encoded from text, and a piece that fails stops the write
// there.
TEST(OvkRecordWrite, LargeFieldGoesInPieces) {
    // Two full pieces and a third of 5 bytes. The marker set below makes a piece that is shifted
    // or sent twice show up in the comparison.
    std::string memo(2 * 1024 * 1024 + 5, 'm');
    memo[std::size_t{1024} * 1024] = 'x'; // the first byte of the second piece
    const RecipeFields fields{"d", "", memo, "", ""};
    SavedRecord out;
    CollectingSink ok;
    EXPECT_TRUE(writeSave(keptBytes(fields), ok, out));
    EXPECT_EQ(ok.bytes, encodeRecipe(fields));
    // Nine calls: two for the Date, one for the empty Recipe Name, four for the memo, and one each
    // for the two empty fields at the end. An empty field gets no write of its own, just its
    // terminator.
    EXPECT_EQ(ok.writes(), 2 + 1 + (3 + 1) + 1 + 1); // each field, then its terminator

    std::vector<StringPieces> texts;
    // The input keeps pointers to the elements, so the vector must not reallocate while it is
    // being filled; reserving the full count first guarantees that.
    texts.reserve(kRecipeFieldCount);
    SaveInput changed;
    for (int i = 0; i < kRecipeFieldCount; ++i) {
        texts.emplace_back(fieldAt(fields, i), 4096);
        changed.fields[std::size_t(i)].text = &texts.back();
    }
    CollectingSink encoded;
    EXPECT_TRUE(writeSave(changed, encoded, out));
    EXPECT_EQ(encoded.bytes, encodeRecipe(fields));
    EXPECT_EQ(encoded.writes(), 2 + 1 + (3 + 1) + 1 + 1);
    // Writing from text also hands back the encoded field, here the Ingredients at index 2.
    EXPECT_EQ(*out.fields[2], memo);

    CollectingSink failing(4); // Date, terminator, terminator, first piece, then the second fails
    EXPECT_FALSE(writeSave(keptBytes(fields), failing, out));
    // The marker 'x' opens the refused piece, so it must be absent from the collected bytes.
    EXPECT_EQ(failing.bytes, "d\0\0\0\0"s + memo.substr(0, std::size_t{1024} * 1024));
}

struct LoadCase {
    const char* name;
    std::string bytes;
    LoadResult::Outcome outcome;
    // The text up to the first NUL of each field; what follows that NUL inside the field is read
    // over but not shown.
    RecipeFields fields;
    // True when the data ended after a complete Date but before the fifth terminator.
    bool cutShort;
    // Counts terminators and hidden bytes, but not a Ctrl-Z that ends the data nor anything after
    // the fifth terminator.
    std::uint64_t bytesUsed;
};

class OvkRecordLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(OvkRecordLoad, ReadsTheShownTextOfEachField) {
    const LoadCase& c = GetParam();
    for (const LoadResult& r : loadAllWays(c.bytes)) {
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.fields, c.fields);
        // A record that loads counts all five fields as set even when it is cut short; a rejected
        // one counts none.
        EXPECT_EQ(r.fieldsSet, c.outcome == LoadResult::Loaded ? 5 : 0);
        EXPECT_EQ(r.cutShort, c.cutShort);
        EXPECT_EQ(r.bytesUsed, c.bytesUsed);
        EXPECT_EQ(r.errorCode, 0);
    }
}

// The longest Date that loads, measured in steps: a plain byte is one step, and so is a NUL
// together with the non-NUL byte after it.
const std::string kDate48 = repeat('7', 48);
const std::string kRest = "n\0\0i\0\0d\0\0f\0\0"s; // four fields after the Date
const RecipeFields kRestFields{"", "n", "i", "d", "f"};

RecipeFields withDate(std::string date) {
    RecipeFields f = kRestFields;
    f.date = std::move(date);
    return f;
}

// A Date of `pairs` steps of NUL + 'x' after "a": each pair is one step.
std::string datePairs(int pairs) {
    // This byte is a step of its own, so 47 pairs make 48 steps and load, while 48 pairs make 49
    // and are rejected. The first pair's NUL ends the shown text, which leaves just "a".
    std::string s = "a";
    for (int i = 0; i < pairs; ++i)
        s += "\0x"s;
    return s + "\0\0"s;
}

// A single NUL followed by another byte stays inside the field and hides what comes after it:
// "ab", NUL, "c" and two NULs take 6 bytes and show "ab", and with the 12 bytes of kRest that
// makes 18. The Date is the strict field: 49 steps, an end of data or a Ctrl-Z before its
// terminator reject the record, and bytesUsed then tells where reading stopped. From the Recipe
// Name on, the same endings keep the text read so far and set cutShort.
INSTANTIATE_TEST_SUITE_P(
    Table, OvkRecordLoad,
    ::testing::Values(
        LoadCase{"WorkedExample", kWorkedExample, LoadResult::Loaded, kWorkedFields, false, 33},
        LoadCase{"AllEmpty", std::string(10, '\0'), LoadResult::Loaded, {}, false, 10},
        LoadCase{"TrailingBytesIgnored", kWorkedExample + "junk\x1A\0\0"s, LoadResult::Loaded,
                 kWorkedFields, false, 33},
        LoadCase{"NulInsideDateHidesTheRest", "ab\0c\0\0"s + kRest, LoadResult::Loaded,
                 withDate("ab"), false, 18},
        LoadCase{"NulInsideLaterField",
                 "d\0\0na\0me\0\0i\0\0d\0\0f\0\0"s,
                 LoadResult::Loaded,
                 {"d", "na", "i", "d", "f"},
                 false,
                 19},
        // The third NUL starts the next field: its step is NUL + 'b'.
        LoadCase{"ThreeNulsStartNextField",
                 "a\0\0\0b\0\0i\0\0d\0\0f\0\0"s,
                 LoadResult::Loaded,
                 {"a", "", "i", "d", "f"},
                 false,
                 16},
        LoadCase{"Date48Loads", kDate48 + "\0\0"s + kRest, LoadResult::Loaded, withDate(kDate48),
                 false, 62},
        LoadCase{"Date49Rejected",
                 repeat('7', 49) + "\0\0"s + kRest,
                 LoadResult::Rejected,
                 {},
                 false,
                 49},
        LoadCase{"Date48StepsOfPairsLoads", datePairs(47) + kRest, LoadResult::Loaded,
                 withDate("a"), false, 1 + 94 + 2 + 12},
        LoadCase{"Date49StepsOfPairsRejected",
                 datePairs(48) + kRest,
                 LoadResult::Rejected,
                 {},
                 false,
                 1 + 96},
        LoadCase{"EmptyFileRejected", "", LoadResult::Rejected, {}, false, 0},
        LoadCase{"EndsInsideDate", "1/2/9", LoadResult::Rejected, {}, false, 5},
        LoadCase{"EndsBetweenDateNuls", "1/2/97\0"s, LoadResult::Rejected, {}, false, 7},
        LoadCase{"CtrlZInsideDate",
                 "1/\x1A"
                 "2/97\0\0"s +
                     kRest,
                 LoadResult::Rejected,
                 {},
                 false,
                 2},
        LoadCase{"CtrlZAfterDateNul", "1\0\x1A\0\0"s + kRest, LoadResult::Rejected, {}, false, 2},
        LoadCase{
            "EndsRightAfterDate", "d\0\0"s, LoadResult::Loaded, {"d", "", "", "", ""}, true, 3},
        LoadCase{
            "EndsInName", "d\0\0Soup"s, LoadResult::Loaded, {"d", "Soup", "", "", ""}, true, 7},
        LoadCase{"EndsInIngredients",
                 "d\0\0n\0\0Wat"s,
                 LoadResult::Loaded,
                 {"d", "n", "Wat", "", ""},
                 true,
                 9},
        LoadCase{"EndsInDirectionsAfterHiddenPart",
                 "d\0\0n\0\0i\0\0st\0ir"s,
                 LoadResult::Loaded,
                 {"d", "n", "i", "st", ""},
                 true,
                 14},
        LoadCase{"EndsInFromBetweenNuls",
                 "d\0\0n\0\0i\0\0d\0\0Me\0"s,
                 LoadResult::Loaded,
                 {"d", "n", "i", "d", "Me"},
                 true,
                 15},
        LoadCase{"CtrlZInsideName",
                 "d\0\0So\x1Aup\0\0i\0\0d\0\0f\0\0"s,
                 LoadResult::Loaded,
                 {"d", "So", "", "", ""},
                 true,
                 5},
        LoadCase{"CtrlZAfterNulInFrom",
                 "d\0\0n\0\0i\0\0d\0\0Me\0\x1A\0"s,
                 LoadResult::Loaded,
                 {"d", "n", "i", "d", "Me"},
                 true,
                 15},
        LoadCase{"LoadedTextNotCutToLimits",
                 kDate48 + "\0\0"s + repeat('N', 300) + "\0\0i\0\0d\0\0f\0\0"s,
                 LoadResult::Loaded,
                 {kDate48, repeat('N', 300), "i", "d", "f"},
                 false,
                 48 + 2 + 300 + 2 + 9}),
    caseName);

TEST(OvkRecordLoad, RoundTripsFieldsWithoutNulOrCtrlZ) {
    std::string big;
    // Grows past 200 KiB, more than the largest chunk of 64 KiB, so even that size needs several
    // reads.
    for (int i = 0; big.size() < std::size_t{200} * 1024; ++i)
        big += "line " + std::to_string(i) + "\r\n";
    std::string high;
    // Holds each byte value once except NUL and the end-of-data byte, the two that cannot survive
    // a round trip.
    for (int b = 1; b < 256; ++b)
        if (b != kEndOfData)
            high.push_back(static_cast<char>(b));
    // Large, empty and high-byte fields change places between the recipes, and one Date has
    // exactly the permitted 48 steps.
    const RecipeFields recipes[] = {
        {"", "", "", "", "x"},
        {kDate48, high, big, "\r\n", " "},
        {"\xFF", "\xC3\xA9", "", big, high},
    };
    for (const RecipeFields& f : recipes) {
        const std::string bytes = encodeRecipe(f);
        for (const LoadResult& r : loadAllWays(bytes)) {
            EXPECT_EQ(r.outcome, LoadResult::Loaded);
            EXPECT_EQ(r.fields, f);
            EXPECT_EQ(r.bytesUsed, bytes.size());
        }
    }
}

TEST(OvkRecordLoad, LargeFieldHidesEverythingAfterItsNulAcrossChunks) {
    // Shown and hidden parts are both longer than 64 KiB, so the fact that a NUL was met has to
    // carry over from one chunk to the next. The terminator must still be found in the hidden
    // part, or Directions and From would be lost.
    const std::string shown = repeat('a', 100 * 1024 + 5);
    const std::string hidden = "\0"s + repeat('b', std::size_t{150} * 1024);
    const std::string bytes = "d\0\0n\0\0"s + shown + hidden + "\0\0d\0\0f\0\0"s;
    for (const LoadResult& r : loadAllWays(bytes)) {
        EXPECT_EQ(r.outcome, LoadResult::Loaded);
        EXPECT_EQ(r.fields.ingredients, shown);
        EXPECT_EQ(r.fields.directions, "d");
        EXPECT_EQ(r.fields.from, "f");
    }
}

TEST(OvkRecordLoad, SourceIsNotAskedForBytesAfterTheFifthTerminator) {
    const std::string bytes = kWorkedExample + "trailing bytes";
    MemorySource byteByByte(bytes, 1);
    EXPECT_EQ(decodeRecipe(byteByByte).outcome, LoadResult::Loaded);
    // With one byte per read the delivered count shows exactly where the loader stopped: after 33
    // bytes. Larger chunks could bring trailing bytes along in the last read.
    EXPECT_EQ(byteByByte.delivered(), kWorkedExample.size());

    // A source that would fail right after the record is never asked again.
    FailingSource failsAfter(bytes, kWorkedExample.size(), 5);
    const LoadResult r = decodeRecipe(failsAfter);
    EXPECT_EQ(r.outcome, LoadResult::Loaded);
    EXPECT_EQ(r.fields, kWorkedFields);

    MemorySource oneChunk(bytes);
    EXPECT_EQ(decodeRecipe(oneChunk).outcome, LoadResult::Loaded);
    // The fifth terminator ends the load by itself; no second read is made to look for the end of
    // the file.
    EXPECT_EQ(oneChunk.readCalls(), 1);
}

TEST(OvkRecordLoad, SourceIsNotAskedAgainAfterCtrlZ) {
    const std::string bytes = "d\0\0ab\x1A"s;
    // The source fails as soon as it is asked for more than the bytes up to and including Ctrl-Z,
    // so a Loaded outcome proves that no further read took place.
    FailingSource source(bytes + "more", bytes.size(), 2);
    const LoadResult r = decodeRecipe(source);
    EXPECT_EQ(r.outcome, LoadResult::Loaded);
    EXPECT_TRUE(r.cutShort);
    EXPECT_EQ(r.fields.name, "ab");
}

struct FailCase {
    const char* name;
    // The number of bytes that can be read before the error.
    std::size_t failAt;
    // How many fields had both terminating NULs among those bytes.
    int fieldsSet;
};

class OvkRecordReadError : public ::testing::TestWithParam<FailCase> {};

TEST_P(OvkRecordReadError, KeepsTheFieldsCompletedBeforeTheFailure) {
    const FailCase& c = GetParam();
    // The result must depend on the failure offset alone, not on how the bytes before it were
    // split into reads.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{4}, std::size_t{64} * 1024}) {
        FailingSource source(kWorkedExample, c.failAt, chunk);
        const LoadResult r = decodeRecipe(source);
        EXPECT_EQ(r.outcome, LoadResult::ReadError) << "chunk " << chunk;
        EXPECT_EQ(r.errorCode, EIO);
        EXPECT_EQ(r.fieldsSet, c.fieldsSet);
        // A partly read field is dropped, unlike at an end of data. With a failure at offset 20,
        // "Water\r" has already arrived, yet Ingredients stays empty and only Date and Recipe Name
        // are kept.
        for (int i = 0; i < kRecipeFieldCount; ++i)
            EXPECT_EQ(fieldAt(r.fields, i), i < c.fieldsSet ? fieldAt(kWorkedFields, i) : "")
                << "field " << i << " chunk " << chunk;
    }
}

// Worked example offsets: Date 0-7, Name 8-13, Ingredients 14-26, Directions
// 27-28, From 29-32.
INSTANTIATE_TEST_SUITE_P(Table, OvkRecordReadError,
                         ::testing::Values(FailCase{"AtStart", 0, 0}, FailCase{"InsideDate", 3, 0},
                                           FailCase{"BetweenDateNuls", 7, 0},
                                           FailCase{"AfterDate", 8, 1},
                                           FailCase{"InsideIngredients", 20, 2},
                                           FailCase{"BetweenDirectionsNuls", 28, 3},
                                           FailCase{"InsideFrom", 30, 4},
                                           FailCase{"BeforeLastNul", 32, 4}),
                         caseName);

// A size hint that is wrong either way changes nothing but the reservation.
class HintingSource final : public ByteSource {
public:
    // Delivers at most 1000 bytes per read, so the 5000-byte field in the test below takes several
    // reads whatever the hint says.
    HintingSource(std::string_view bytes, std::int64_t hint) : m_inner(bytes, 1000), m_hint(hint) {}
    long read(char* buf, std::size_t n) override { return m_inner.read(buf, n); }
    int lastError() const override { return 0; }
    std::int64_t sizeHint() const override { return m_hint; }

private:
    MemorySource m_inner;
    std::int64_t m_hint;
};

TEST(OvkRecordLoad, WrongSizeHintIsHarmless) {
    const RecipeFields f{"d", "n", repeat('i', 5000), "", "f"};
    const std::string bytes = encodeRecipe(f);
    // Covers a negative hint, zero, one that is too small, and 2^62, a size no real reservation
    // could satisfy, so the loader cannot simply reserve what it is told.
    for (std::int64_t hint :
         {std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, std::int64_t{1} << 62}) {
        HintingSource source(bytes, hint);
        const LoadResult r = decodeRecipe(source);
        EXPECT_EQ(r.outcome, LoadResult::Loaded) << hint;
        EXPECT_EQ(r.fields, f) << hint;
    }
}

// The tests run with the core's assertions on: a field index past the table
// stops the program instead of reading another field.
TEST(OvkRecordFields, IndexPastTheTableIsCaught) {
    RecipeFields f;
    // EXPECT_DEATH runs the call in a child process and looks for the message in its error output,
    // so the test survives and can try both ends of the range: the first index past the last
    // field, and -1.
    EXPECT_DEATH(fieldAt(f, kRecipeFieldCount), "assertion failed");
    EXPECT_DEATH(fieldAt(f, -1), "assertion failed");
}

// One result object goes through four loads with different outcomes. Each load has to reset what
// the one before it left behind.
TEST(OvkRecordLoad, ReusedResultHoldsOnlyTheLatestLoad) {
    LoadResult r;
    decodeRecipe(std::string_view(kWorkedExample), r);
    ASSERT_EQ(r.fields, kWorkedFields);

    decodeRecipe("d\0\0So\x1A"sv, r);
    EXPECT_EQ(r.outcome, LoadResult::Loaded);
    // Ingredients and From were filled by the previous load and must be empty again, as this data
    // ends inside the Recipe Name.
    EXPECT_EQ(r.fields, (RecipeFields{"d", "So", "", "", ""}));
    EXPECT_TRUE(r.cutShort);

    FailingSource failing(kWorkedExample, 20);
    decodeRecipe(failing, r);
    EXPECT_EQ(r.outcome, LoadResult::ReadError);
    EXPECT_EQ(r.fieldsSet, 2);
    EXPECT_EQ(r.fields, (RecipeFields{"1/2/97", "Soup", "", "", ""}));
    // The previous load set this flag; a read error must clear it.
    EXPECT_FALSE(r.cutShort);

    decodeRecipe("1/2/97"sv, r);
    EXPECT_EQ(r.outcome, LoadResult::Rejected);
    EXPECT_EQ(r.fields, RecipeFields{});
    EXPECT_EQ(r.fieldsSet, 0);
    // The error code of the failed read must not outlast the next load, even one that is rejected.
    EXPECT_EQ(r.errorCode, 0);

    std::string out = "old content";
    // Encoding into an existing string replaces its content and does not append to it.
    encodeRecipe({}, out);
    EXPECT_EQ(out, std::string(10, '\0'));
}

} // namespace
