/*
 * Checks how unsaved recipes survive a crash: an entry is written as text, read back, damaged, cut
 * short and appended to, and its edits are replayed over the base texts. One worked example, the
 * soup entry with two edits, feeds most of the tables, and the damaged inputs are built from its
 * bytes. Decoding yields a tail of size, next number and hash, which appending needs in order to
 * go on from the same place. Later parts check the file names that tell sessions apart, the timing
 * of writes, and when a failure is reported. The shared strings are namespace-scope constants
 * built from one another, so their order of definition matters.
 */
#include "casenames.h"
#include "core/journal.h"
#include "core/journaldebounce.h"
#include "core/journalreplay.h"
#include "core/ovkrecord.h"
#include "journalpieces.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace larnowe;
using namespace std::string_literals;
using larnowe::test::checkInPieces;
using larnowe::test::journalEntryBytes;

// Failure messages show entries and refusals as text rather than raw bytes.
namespace larnowe {
// Has to stand in the type's own namespace, because GoogleTest finds it by argument-dependent
// lookup. The record is shown by size alone, as some cases hold a megabyte of it. The base
// lengths, the edits and the vouched flag are left out, so two entries that differ in nothing else
// print alike in a failure.
void PrintTo(const JournalEntry& e, std::ostream* os) {
    *os << "{" << testing::PrintToString(e.filePath) << ", " << testing::PrintToString(e.caption)
        << ", " << e.record.size() << "-byte record}";
}
// Shows the position and the removed count as plain numbers and the added text quoted, so control
// bytes and stray UTF-8 stay readable in the output.
void PrintTo(const JournalEdit& e, std::ostream* os) {
    *os << "{field " << e.field << " at " << e.position << ", " << e.removed << " for "
        << testing::PrintToString(e.added) << "}";
}
// Prints the enumerator's number, not its name: to read a failure, count the enumerators in the
// enum's definition.
void PrintTo(JournalRefusal r, std::ostream* os) {
    *os << "JournalRefusal " << static_cast<int>(r);
}
} // namespace larnowe

namespace {

using larnowe::test::caseName;
using larnowe::test::PrintTo;

// The recipe file's worked example: 1/2/97, Soup, Water CR LF Salt, (empty), Me.
const std::string kSoupRecord = "1/2/97\0\0Soup\0\0Water\r\nSalt\0\0\0\0Me\0\0"s;
// The record is 33 bytes: 8 for the Date with its two NULs, 6 for the name, 13 for the ingredients
// with their CR LF, 2 for the empty field and 4 for the last. The path is 19 bytes. The byte
// strings below spell out both counts, so a change here must be made there too.
const JournalEntry kSoupEntry{"/home/cook/Soup.txt", "Soup", kSoupRecord};

// Writes a hash as the entry's lines hold it: sixteen lower-case digits, padded with zeros on the
// left. The reader refuses upper case and a digit too few, so a looser format here would turn hash
// tests into malformed-line tests.
std::string hashHex(std::string_view bytes) {
    // Sixteen digits and the terminating NUL that snprintf adds.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(xxh64(bytes)));
    return text;
}

// An empty input hands back FNV-1a's starting value unchanged. The other two vectors take one and
// six rounds, so a swapped order of xor and multiply shows up in them.
TEST(RecordHashes, Fnv1a64) {
    // Published FNV-1a-64 test vectors; the safety copy's note uses it.
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325u);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cu);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8u);
}

TEST(JournalEntryFormat, HashIsXxh64) {
    // Published XXH64 test vectors (seed 0), across the 32-byte stripes.
    EXPECT_EQ(xxh64(""), 0xef46db3751d8e999u);
    EXPECT_EQ(xxh64("a"), 0xd24ec4f1a98c6e5bu);
    EXPECT_EQ(xxh64("abc"), 0x44bc2cf5ad770999u);
    // At 39 bytes this fills one 32-byte stripe and leaves 7 over, so it runs both the stripe loop
    // and the tail. The three shorter inputs do not fill a stripe.
    EXPECT_EQ(xxh64("Nobody inspects the spammish repetition"), 0xfbcea83c8a378bf1u);
    // Fed piece by piece, the same.
    std::string long_(1000, '\0');
    // The term i / 13 keeps the bytes from simply repeating after 256, as i * 7 alone would once
    // cut down to a byte. Stripes taken in the wrong order would then change the hash.
    for (std::size_t i = 0; i < long_.size(); ++i)
        long_[i] = char(i * 7 + i / 13);
    // Sizes below, at and just above the 32-byte stripe make the hasher carry a part-filled stripe
    // between calls. With 999 the second and last piece is a single byte; substr clips that last
    // piece where the text ends.
    for (const std::size_t piece : {1, 7, 31, 32, 33, 999}) {
        Xxh64 h;
        for (std::size_t at = 0; at < long_.size(); at += piece)
            h.update(std::string_view(long_).substr(at, piece));
        EXPECT_EQ(h.digest(), xxh64(long_)) << piece << "-byte pieces";
    }
}

// Swaps the last occurrence of a piece of text, and the two may differ in length. The text looked
// for must be there: otherwise rfind gives npos and std::string::replace throws out_of_range, so a
// stale pattern fails loudly instead of testing unchanged bytes.
std::string replaced(std::string bytes, std::string_view from, std::string_view to) {
    const std::size_t at = bytes.rfind(from);
    return bytes.replace(at, from.size(), to);
}

// The soup as saved, then "!" typed after the Date and the second
// ingredient line replaced by an e with an acute accent.
JournalEntry soupWithEdits() {
    JournalEntry e = kSoupEntry;
    // Lengths are in UTF-16 units with LF line ends, as the editor counts them: the ingredients
    // are 10 here, though the record spends 11 bytes on them because of CR LF.
    e.baseLengths = JournalFieldLengths{6, 4, 10, 0, 2};
    // The first edit puts "!" at 6, the end of the Date. The second starts at 5, on the newline
    // after "Water", and removes 5 units, the newline and "Salt", so the field becomes "Water" and
    // the é, 6 units in all.
    e.edits = {{0, 6, 0, "!"}, {2, 5, 5, "\xC3\xA9"}};
    return e;
}

// The base line gives the record's bytes, the five field lengths and a hash. An edit line gives
// its number, field, position, units removed, bytes added and hash. Position and removal count
// UTF-16 units but the added text counts bytes, so é is 2 in the second edit. Path, caption and
// edit text are each followed by a newline that their length leaves out; the record has none, and
// "edit 1" follows its last NUL directly.
const std::string kSoupWithEditsBytes = "larnowe-journal 3\n"
                                        "path 19\n"
                                        "/home/cook/Soup.txt\n"
                                        "caption 4\n"
                                        "Soup\n"
                                        "base 33 6 4 10 0 2 58cf9f1b9a7705c9\n"s +
                                        kSoupRecord +
                                        "edit 1 0 6 0 1 00ed9e90dd12c5db\n"
                                        "!\n"
                                        "edit 2 2 5 5 2 dd23a7735a5f19b8\n"
                                        "\xC3\xA9\n";

// The same as a released build wrote it: its hash covers the record alone.
const std::string kVersion2SoupBytes = "larnowe-journal 2\n"
                                       "path 19\n"
                                       "/home/cook/Soup.txt\n"
                                       "caption 4\n"
                                       "Soup\n"
                                       "base 33 3b1f5a9531c803b9 6 4 10 0 2\n"s +
                                       kSoupRecord +
                                       "edit 1 0 6 0 1 419cfe9bb46b06cf\n"
                                       "!\n"
                                       "edit 2 2 5 5 2 4e1daea297b4412a\n"
                                       "\xC3\xA9\n";

TEST(JournalEntryFormat, WorkedExampleIsTheExactBytes) {
    EXPECT_EQ(journalEntryBytes(soupWithEdits()), kSoupWithEditsBytes);
    // Starts at a refusal so that the None expected below proves the decoder wrote it on success.
    JournalRefusal why = JournalRefusal::Empty;
    JournalTail tail;
    EXPECT_EQ(decodeJournalEntry(kSoupWithEditsBytes, &why, &tail), soupWithEdits());
    EXPECT_EQ(why, JournalRefusal::None);
    // Appending goes on after the last record, numbered and chained to it.
    EXPECT_EQ(tail.size, kSoupWithEditsBytes.size());
    EXPECT_EQ(tail.nextSeq, 3u);
    EXPECT_EQ(tail.hash, 0xdd23a7735a5f19b8u);
}

// The older base hash says nothing about the path and caption, so an entry read from it differs
// from the worked example in the vouched flag alone. The tail carries the hash of this version's
// own last edit, which is what a further record would have to chain to.
TEST(JournalEntryFormat, Version2IsReadWithItsHeadUnvouched) {
    JournalEntry expected = soupWithEdits();
    expected.headVouched = false;
    JournalTail tail;
    EXPECT_EQ(decodeJournalEntry(kVersion2SoupBytes, nullptr, &tail), expected);
    EXPECT_EQ(tail.hash, 0x4e1daea297b4412au);
    EXPECT_EQ(checkInPieces(kVersion2SoupBytes, 7), JournalRefusal::None);
    // Its record is still vouched for.
    EXPECT_EQ(decodeJournalEntry(replaced(kVersion2SoupBytes, "Salt", "Malt")), std::nullopt);
}

// Whatever byte of a head changes, the entry is refused: none says another
// path, caption or length unseen.
TEST(JournalEntryFormat, EveryByteOfTheHeadIsVouchedFor) {
    // The record starts where the head ends, so this offset bounds the loop to the version line,
    // path, caption and base line, with the base's hash included.
    const std::size_t recordAt = kSoupWithEditsBytes.find(kSoupRecord);
    for (std::size_t i = 0; i < recordAt; ++i) {
        // Single-bit changes that tend to leave plausible text: 0x01 turns the 4 of "caption 4"
        // into a 5, 0x20 changes the case of a letter, and 0x80 takes a byte out of ASCII.
        for (const int flip : {0x01, 0x02, 0x10, 0x20, 0x80}) {
            std::string changed = kSoupWithEditsBytes;
            changed[i] = char(changed[i] ^ flip);
            EXPECT_EQ(decodeJournalEntry(changed), std::nullopt) << "byte " << i << " ^ " << flip;
            // The reason is left open because it depends on the byte hit: a changed digit, keyword
            // and hash are refused for different reasons.
            EXPECT_NE(checkInPieces(changed, 5), JournalRefusal::None) << "byte " << i;
        }
    }
}

// A base as the writer puts it on disk, the record in pieces that view the
// fields, gives the worked example's bytes.
TEST(JournalEntryFormat, BaseInPiecesIsTheHeadAndTheRecord) {
    const FieldViews fields{"1/2/97", "Soup", "Water\r\nSalt", "", "Me"};
    // The base comes back as a head string, a list of views and a hash, so a caller can write the
    // pieces one after another without first joining them in memory. Joined here, they must equal
    // the worked example up to its first edit.
    const JournalBase base = encodeJournalBase(kSoupEntry.filePath, kSoupEntry.caption, fields,
                                               soupWithEdits().baseLengths);
    std::string bytes = base.head;
    for (const std::string_view piece : base.record)
        bytes += piece;
    EXPECT_EQ(bytes, kSoupWithEditsBytes.substr(0, kSoupWithEditsBytes.find("edit 1")));
    EXPECT_EQ(base.hash, 0x58cf9f1b9a7705c9u);
    // Compares addresses, not contents: the first piece must point into the caller's Date, which
    // shows the field was not copied. It also means the fields must outlive the base that views
    // them.
    EXPECT_EQ(base.record.front().data(), fields.front().data());
}

struct RoundTripCase {
    std::string name;
    JournalEntry entry;
};

// The case's name becomes part of the test's name through the generator given at instantiation, so
// it has to be unique within the suite and made of characters GoogleTest takes there, which leaves
// out spaces and dashes.
class JournalRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// One-byte and three-byte pieces split lines, numbers and hashes at awkward places. The bound plus
// one delivers more than the largest header in a single piece, and SIZE_MAX exceeds the length of
// any input, so the whole comes at once.
constexpr std::size_t kPieceSizes[] = {1, 3, 4096, kJournalHeaderMaxBytes + 1, SIZE_MAX};

// Puts one entry through three readers: the decoder, the variant that takes the bytes over, and
// the piecewise check. The first two must give back an equal entry, while the check has only a
// verdict to compare.
TEST_P(JournalRoundTrip, DecodesToTheSameEntry) {
    const JournalEntry& entry = GetParam().entry;
    const std::string bytes = journalEntryBytes(entry);
    EXPECT_EQ(decodeJournalEntry(bytes), entry);
    EXPECT_EQ(takeJournalEntry(bytes), entry);
    for (const std::size_t piece : kPieceSizes)
        EXPECT_EQ(checkInPieces(bytes, piece), JournalRefusal::None) << piece << "-byte pieces";
}

// Every byte a file name may hold but NUL: the path's end is its length.
const std::string kEveryPathByte = [] {
    std::string s = "/";
    // The counter is an int because a char could not reach 256 to end the loop. The result is 256
    // bytes, the leading slash and then the values 1 to 255, with newline and bytes that are not
    // UTF-8 among them. The slash comes first because a relative path would be dropped by the
    // writer.
    for (int c = 1; c < 256; ++c)
        s += char(c);
    return s;
}();

// The last edit of EditTextsOfAnyBytes removes 39 units: 6 from the first edit, counting its NULs,
// and 33 from the second, which looks like an edit line with a newline on both sides. If a length
// were miscounted, that removal would not fit and the edit would be lost. In CtrlZInAField the
// literal is split because the b after the escape would be read as one more hexadecimal digit.
INSTANTIATE_TEST_SUITE_P(
    Entries, JournalRoundTrip,
    testing::Values(
        RoundTripCase{"NewRecipeWithoutPath", {"", "Untitled1", encodeRecipe({})}},
        RoundTripCase{"EmptyCaption", {"/r.txt", "", kSoupRecord}},
        RoundTripCase{"Utf8PathAndCaption",
                      {"/home/zoë/Crème brûlée.txt", "Crème brûlée", kSoupRecord}},
        RoundTripCase{"PathWithNewlines", {"/home/cook/Pea\nsoup\n.txt", "Pea", kSoupRecord}},
        RoundTripCase{"PathNotUtf8", {"/home/cook/Caf\xe9 \xff\xc3.txt", "Café", kSoupRecord}},
        RoundTripCase{"PathOfEveryByteButNul", {kEveryPathByte, "all", kSoupRecord}},
        RoundTripCase{"PathLooksLikeTheNextLine",
                      {"/a\ncaption 4\nSoup\nrecord 0 0000000000000000", "x", kSoupRecord}},
        // Header-like text inside the parts is just bytes.
        RoundTripCase{"HeaderWordsInsideTheParts",
                      {"/record 3 x", "path 0", encodeRecipe({"1", "caption 9\n", "", "", ""})}},
        RoundTripCase{"LongestPathAndCaption",
                      {"/" + std::string(kJournalPathMaxBytes - 1, 'p'),
                       std::string(kJournalCaptionMaxBytes, 'c'), kSoupRecord}},
        RoundTripCase{"LongestLoadableDate",
                      {"/d", "d", encodeRecipe({std::string(kDateMaxBytes, '7'), "", "", "", ""})}},
        // Loads cut short, as the saved file would; the bytes still come back.
        RoundTripCase{"CtrlZInAField",
                      {"/z", "z", encodeRecipe({"1", std::string("a\x1A") + "b", "c", "", ""})}},
        RoundTripCase{
            "LargeRecord",
            {"/big", "big", encodeRecipe({"1", "big", std::string(1 << 20, 'x'), "y", ""})}},
        RoundTripCase{"Version2WithoutEdits",
                      {"/s", "Soup", kSoupRecord, JournalFieldLengths{6, 4, 10, 0, 2}}},
        RoundTripCase{"Version2WithEdits", soupWithEdits()},
        // Texts the record format would stop at, and record-like lines, are
        // only bytes of an edit.
        RoundTripCase{"EditTextsOfAnyBytes",
                      {"",
                       "Untitled1",
                       encodeRecipe({}),
                       JournalFieldLengths{},
                       {{3, 0, 0, "a\0\0b\x1A\n"s},
                        {3, 6, 0, "\nedit 3 0 0 0 0 0000000000000000\n"},
                        {3, 0, 39, ""}}}},
        RoundTripCase{"LargeEdit",
                      {"/big",
                       "big",
                       kSoupRecord,
                       JournalFieldLengths{6, 4, 10, 0, 2},
                       {{3, 0, 0, std::string(1 << 20, 'y')}}}}),
    caseName);

struct StoreCase {
    std::string name;
    JournalEntry given;
    JournalEntry read; // what comes back
};

// Unlike the round trips, the entry read back is meant to differ from the one given. The
// adjustment is the writer's work: the reader still refuses such paths and captions when they
// stand in the bytes.
class JournalStorable : public testing::TestWithParam<StoreCase> {};

// A window's path or caption that the reader would refuse must not cost the
// recipe: the entry is still written, and read.
TEST_P(JournalStorable, WhatTheReaderWouldRefuseIsMadeReadable) {
    EXPECT_EQ(decodeJournalEntry(journalEntryBytes(GetParam().given)), GetParam().read);
}

const std::string kE9 = "\xC3\xA9";            // é: two bytes in UTF-8
const std::string kSoup4 = "\xF0\x9F\x8D\xB2"; // U+1F372: four bytes

// An unusable path is dropped whole, since a cut one would name a different file, while a caption
// is merely shortened. The cut respects characters: limit - 1 letters and a two-byte é would end
// one byte over, so é goes, and limit - 2 letters and é end exactly at the limit, so it stays. A
// newline or NUL in a caption turns into one space, which keeps the length.
INSTANTIATE_TEST_SUITE_P(
    Entries, JournalStorable,
    testing::Values(
        StoreCase{
            "RelativePathIsDropped", {"Soup.txt", "Soup", kSoupRecord}, {"", "Soup", kSoupRecord}},
        StoreCase{
            "PathWithNulIsDropped", {"/a\0b"s, "Soup", kSoupRecord}, {"", "Soup", kSoupRecord}},
        StoreCase{"OverlongPathIsDropped",
                  {"/" + std::string(kJournalPathMaxBytes, 'p'), "Soup", kSoupRecord},
                  {"", "Soup", kSoupRecord}},
        StoreCase{"NewlinesAndNulsInCaptionBecomeSpaces",
                  {"/s", "Pea\nsoup\0!"s, kSoupRecord},
                  {"/s", "Pea soup !", kSoupRecord}},
        StoreCase{"OverlongCaptionIsCut",
                  {"/s", std::string(kJournalCaptionMaxBytes + 5, 'c'), kSoupRecord},
                  {"/s", std::string(kJournalCaptionMaxBytes, 'c'), kSoupRecord}},
        // é would straddle the limit: it goes whole.
        StoreCase{"OverlongCaptionIsCutBeforeACharacter",
                  {"/s", std::string(kJournalCaptionMaxBytes - 1, 'c') + kE9 + "tail", kSoupRecord},
                  {"/s", std::string(kJournalCaptionMaxBytes - 1, 'c'), kSoupRecord}},
        StoreCase{
            "FourByteCharacterStraddlingTheLimit",
            {"/s", std::string(kJournalCaptionMaxBytes - 3, 'c') + kSoup4 + "tail", kSoupRecord},
            {"/s", std::string(kJournalCaptionMaxBytes - 3, 'c'), kSoupRecord}},
        StoreCase{"CharacterEndingAtTheLimitStays",
                  {"/s", std::string(kJournalCaptionMaxBytes - 2, 'c') + kE9 + "tail", kSoupRecord},
                  {"/s", std::string(kJournalCaptionMaxBytes - 2, 'c') + kE9, kSoupRecord}}),
    caseName);

// The soup entry's header in parts, as version 2 wrote it (its reader is shared with
// version 3's), so each refusal case breaks one of them.
struct Parts {
    // Each part up to the record carries its own newline, so a case can spoil a line end as easily
    // as a number.
    std::string magic = "larnowe-journal 2\n";
    std::string pathLine = "path 19\n";
    std::string path = "/home/cook/Soup.txt\n";
    std::string captionLine = "caption 4\n";
    std::string caption = "Soup\n";
    // In this version the hash comes second, before the five lengths, where version 3 puts it
    // last.
    std::string recordLine = "base 33 3b1f5a9531c803b9 6 4 10 0 2\n";
    std::string record = kSoupRecord;

    // Joins the parts as they stand and recomputes nothing. A case that changes the path, caption
    // or record must also change the matching length or hash, unless the mismatch is what it
    // tests.
    std::string bytes() const {
        return magic + pathLine + path + captionLine + caption + recordLine + record;
    }
};

// Hands a fresh copy of the parts to the callable, which changes them in place, so no case sees
// another's damage.
template <class Edit> std::string soupWith(Edit edit) {
    Parts p;
    edit(p);
    return p.bytes();
}

// Writes the length to match the path, so the entry fails for the path's content and not for its
// framing. The base hash stays true because version 2 covers the record alone; with version 3 a
// changed path would break the hash as well.
std::string pathEntry(const std::string& path) {
    return soupWith([&](Parts& p) {
        p.pathLine = "path " + std::to_string(path.size()) + "\n";
        p.path = path + "\n";
    });
}

// Like pathEntry, for the caption: the length counts bytes, so a NUL or newline inside is carried
// through to the check of the content.
std::string captionEntry(const std::string& caption) {
    return soupWith([&](Parts& p) {
        p.captionLine = "caption " + std::to_string(caption.size()) + "\n";
        p.caption = caption + "\n";
    });
}

// A record with its true hash, so only its content can be at fault.
std::string recordEntry(const std::string& record) {
    return soupWith([&](Parts& p) {
        // The five lengths are written as zeros whatever the record holds, which is enough here
        // because these entries carry no edits to measure against them.
        p.recordLine =
            "base " + std::to_string(record.size()) + " " + hashHex(record) + " 0 0 0 0 0\n";
        p.record = record;
    });
}

// Swaps in a whole base line, newline included, and leaves the true 33-byte record after it.
std::string recordLine(const std::string& line) {
    return soupWith([&](Parts& p) { p.recordLine = line; });
}

struct RefusalCase {
    std::string name;
    std::string bytes;
    JournalRefusal refusal;
};

class JournalRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(JournalRefusals, AreRefusedForTheirReason) {
    // No case expects None, so a decoder that refused without giving its reason would fail the
    // comparison.
    JournalRefusal why = JournalRefusal::None;
    EXPECT_EQ(decodeJournalEntry(GetParam().bytes, &why), std::nullopt);
    EXPECT_EQ(why, GetParam().refusal);
    EXPECT_EQ(takeJournalEntry(GetParam().bytes), std::nullopt);
    // Read piece by piece, for the same reason.
    for (const std::size_t piece : kPieceSizes)
        EXPECT_EQ(checkInPieces(GetParam().bytes, piece), GetParam().refusal)
            << piece << "-byte pieces";
}

using R = JournalRefusal;

// The reason shows how far reading got. With "path 18" the byte after the path is the last t where
// a newline must be, and with "caption 5" the newline is swallowed and the b of "base" stands in
// its place; both are malformed before the content is judged. 18446744073709551616 is 2 to the
// 64th and fits no 64-bit number, while one less does, so that one is refused for reaching beyond
// the input instead.
INSTANTIATE_TEST_SUITE_P(
    Entries, JournalRefusals,
    testing::Values(
        RefusalCase{"EmptyInput", "", R::Empty},
        RefusalCase{"RecipeFileItself", kSoupRecord, R::NotAJournal},
        RefusalCase{"MagicWithoutSpace", soupWith([](Parts& p) { p.magic = "larnowe-journal1\n"; }),
                    R::NotAJournal},
        RefusalCase{"OtherVersion", soupWith([](Parts& p) { p.magic = "larnowe-journal 4\n"; }),
                    R::UnknownVersion},
        // Never released: nobody has one.
        RefusalCase{"Version1", soupWith([](Parts& p) { p.magic = "larnowe-journal 1\n"; }),
                    R::UnknownVersion},
        RefusalCase{"VersionWithSuffix",
                    soupWith([](Parts& p) { p.magic = "larnowe-journal 2 \n"; }),
                    R::UnknownVersion},
        RefusalCase{"OnlyTheMagic", "larnowe-journal 2", R::MalformedLine},
        // Refused by what the header's bound holds, not by where the line ends.
        RefusalCase{"VersionLineLongerThanAnyVersion", soupWith([](Parts& p) {
                        p.magic = "larnowe-journal 2" + std::string(9000, ' ');
                    }),
                    R::UnknownVersion},
        RefusalCase{"LengthLongerThanAnyNumber", soupWith([](Parts& p) {
                        p.pathLine = "path " + std::string(9000, '1') + "\n";
                    }),
                    R::BadNumber},
        RefusalCase{"HeaderEndsAfterPath", "larnowe-journal 2\npath 2\n/a\n", R::MalformedLine},
        RefusalCase{"CaptionLineMissing",
                    soupWith([](Parts& p) { p.captionLine = p.caption = ""; }), R::MalformedLine},
        RefusalCase{"KeywordMisspelt", soupWith([](Parts& p) { p.pathLine = "Path 19\n"; }),
                    R::MalformedLine},
        RefusalCase{"CarriageReturnLineEnd", soupWith([](Parts& p) { p.pathLine = "path 19\r\n"; }),
                    R::BadNumber},
        RefusalCase{"PathShorterThanItsLine", soupWith([](Parts& p) { p.pathLine = "path 18\n"; }),
                    R::MalformedLine},
        RefusalCase{"CaptionLongerThanItsLine",
                    soupWith([](Parts& p) { p.captionLine = "caption 5\n"; }), R::MalformedLine},
        RefusalCase{"RecordLineWithoutHash", recordLine("base 33\n"), R::MalformedLine},
        RefusalCase{"HashUpperCase", recordLine("base 33 3B1F5A9531C803B9 6 4 10 0 2\n"),
                    R::MalformedLine},
        RefusalCase{"HashOneDigitShort", recordLine("base 33 3b1f5a9531c803b 6 4 10 0 2\n"),
                    R::MalformedLine},
        RefusalCase{"HashOneDigitLong", recordLine("base 33 3b1f5a9531c803b90 6 4 10 0 2\n"),
                    R::MalformedLine},
        RefusalCase{"TwoSpacesBeforeHash", recordLine("base 33  3b1f5a9531c803b9 6 4 10 0 2\n"),
                    R::MalformedLine},
        RefusalCase{"LengthWithLeadingZero", soupWith([](Parts& p) { p.pathLine = "path 019\n"; }),
                    R::BadNumber},
        RefusalCase{"LengthWithPlusSign", soupWith([](Parts& p) { p.pathLine = "path +19\n"; }),
                    R::BadNumber},
        RefusalCase{"LengthNegative", recordLine("base -33 3b1f5a9531c803b9 6 4 10 0 2\n"),
                    R::BadNumber},
        RefusalCase{"LengthInHex", soupWith([](Parts& p) { p.captionLine = "caption 0x4\n"; }),
                    R::BadNumber},
        RefusalCase{"LengthEmpty", soupWith([](Parts& p) { p.captionLine = "caption \n"; }),
                    R::BadNumber},
        RefusalCase{"LengthOverflows",
                    recordLine("base 18446744073709551616 3b1f5a9531c803b9 6 4 10 0 2\n"),
                    R::BadNumber},
        // Taken at its word, such a length would ask for all the memory there is.
        RefusalCase{"LengthLargestNumber",
                    recordLine("base 18446744073709551615 3b1f5a9531c803b9 6 4 10 0 2\n"),
                    R::BeyondInput},
        RefusalCase{"RecordOneByteShort", recordLine("base 34 3b1f5a9531c803b9 6 4 10 0 2\n"),
                    R::BeyondInput},
        RefusalCase{"PathBeyondInput", "larnowe-journal 2\npath 4000\n/a\n", R::BeyondInput},
        RefusalCase{"RecordByteChanged", soupWith([](Parts& p) { p.record[5] = '8'; }),
                    R::HashMismatch},
        RefusalCase{"RecordCutAndLengthToMatch", soupWith([](Parts& p) {
                        p.record.pop_back();
                        p.recordLine = "base 32 3b1f5a9531c803b9 6 4 10 0 2\n";
                    }),
                    R::HashMismatch},
        RefusalCase{"RelativePath", pathEntry("home/cook/Soup.txt"), R::BadPath},
        RefusalCase{"NulInPath", pathEntry("/home/\0cook"s), R::BadPath},
        RefusalCase{"PathOverLimit", pathEntry("/" + std::string(kJournalPathMaxBytes, 'p')),
                    R::PathTooLong},
        RefusalCase{"NulInCaption", captionEntry("So\0up"s), R::BadCaption},
        RefusalCase{"NewlineInCaption", captionEntry("So\nup"), R::BadCaption},
        RefusalCase{"CaptionOverLimit", captionEntry(std::string(kJournalCaptionMaxBytes + 1, 'c')),
                    R::CaptionTooLong},
        RefusalCase{"RecordEmpty", recordEntry(""), R::RecordNotLoadable},
        RefusalCase{
            "RecordDateOverBound",
            recordEntry(encodeRecipe({std::string(kDateMaxBytes + 1, '7'), "", "", "", ""})),
            R::RecordNotLoadable},
        RefusalCase{"RecordEndsInDate", recordEntry("1/2/97\0"s), R::RecordNotLoadable}),
    caseName);

TEST(JournalEntryFormat, RecordDecidedLateInTheDateMatchesTheFileReader) {
    // Each Date step may take two bytes (a NUL and its follower): 48 such steps
    // and the terminator load, 49 do not. The reader must reach the verdict the
    // recipe file reader does, however far into the record it lies.
    const std::string pairs48 = [] {
        // The s suffix is needed: as a plain C string the pair would end at its leading NUL and
        // add nothing.
        std::string s;
        for (int i = 0; i < 48; ++i)
            s += "\0x"s;
        return s;
    }();
    // Ten NULs close five fields, two for each: the first two end the Date and the other eight
    // stand for four empty fields. The rejected record differs by one more pair ahead of them, 108
    // bytes against 106.
    const std::string loads = pairs48 + std::string(10, '\0');
    const std::string rejected = pairs48 + "\0x"s + std::string(10, '\0');
    // These two are the premise, so they stop the test: if the recipe file reader itself judged
    // otherwise, agreement with it below would prove nothing.
    ASSERT_EQ(decodeRecipe(loads).outcome, LoadResult::Loaded);
    ASSERT_EQ(decodeRecipe(rejected).outcome, LoadResult::Rejected);
    EXPECT_TRUE(decodeJournalEntry(recordEntry(loads)));
    JournalRefusal why = JournalRefusal::None;
    EXPECT_FALSE(decodeJournalEntry(recordEntry(rejected), &why));
    EXPECT_EQ(why, JournalRefusal::RecordNotLoadable);
}

TEST(JournalEntryFormat, CheckRefusesBytesOtherThanTheSizeGiven) {
    const std::string bytes = journalEntryBytes(kSoupEntry);
    // The checker is told the total size up front. Promised one byte more than it gets, it still
    // asks for input, and its verdict at that point is BeyondInput.
    JournalEntryCheck fewer(bytes.size() + 1);
    EXPECT_TRUE(fewer.feed(bytes));
    EXPECT_EQ(fewer.verdict(), JournalRefusal::BeyondInput);
    JournalEntryCheck more(bytes.size());
    EXPECT_FALSE(more.feed(bytes)); // the base decides: nothing more need be read
    EXPECT_EQ(more.verdict(), JournalRefusal::None);
    // A verdict of None is not final while bytes can still arrive: one byte past the promised size
    // turns it into TrailingBytes. A caller has to feed what it read before asking.
    EXPECT_FALSE(more.feed("x"));
    EXPECT_EQ(more.verdict(), JournalRefusal::TrailingBytes);
    // A record far larger than any piece.
    const std::string big = journalEntryBytes(
        {"/big", "big", encodeRecipe({"1", std::string(1 << 22, 'x'), "", "", ""})});
    EXPECT_EQ(checkInPieces(big, 65536), JournalRefusal::None);
}

// ---- Edit records

struct LogCase {
    std::string name;
    std::string bytes; // an entry
    // Counts from the front: 2 means the first two edits survive. A later record cannot survive an
    // earlier one that is lost.
    std::size_t edits; // of soupWithEdits' and the third's, those that come back
};

class JournalLog : public testing::TestWithParam<LogCase> {};

// The third record, "Pie" put in front of the name, as the writer adds it
// after the first two.
const std::string kThirdRecord = [] {
    // Decoding the first two records is done for the tail alone, since its number and hash are
    // what the new record must carry on from. The edit turns "Soup" into "Pie Soup".
    JournalTail tail;
    decodeJournalEntry(kSoupWithEditsBytes, nullptr, &tail);
    std::string out;
    appendJournalEdit(out, {1, 0, 0, "Pie "}, tail);
    return out;
}();
const std::string kSoupWithThreeEdits = kSoupWithEditsBytes + kThirdRecord;

// A record as appendJournalEdit would chain it after the soup's first two,
// but numbered seq.
std::string thirdNumbered(std::uint64_t seq) {
    JournalTail tail;
    decodeJournalEntry(kSoupWithEditsBytes, nullptr, &tail);
    // Changes the number and keeps the chained hash, so the number is the one thing out of step.
    // The records go up to 2, so 4 leaves a gap and 2 repeats.
    tail.nextSeq = seq;
    std::string out;
    appendJournalEdit(out, {1, 0, 0, "Pie "}, tail);
    return out;
}

// A third record with a true hash and number, so only what it says is at fault.
std::string third(const JournalEdit& edit) {
    // Unlike thirdNumbered, this gives back the entire entry with the record appended, ready to
    // decode.
    JournalTail tail;
    decodeJournalEntry(kSoupWithEditsBytes, nullptr, &tail);
    std::string out;
    appendJournalEdit(out, edit, tail);
    return kSoupWithEditsBytes + out;
}

TEST_P(JournalLog, IsCutAtTheFirstRecordThatDoesNotHold) {
    const LogCase& c = GetParam();
    JournalRefusal why = JournalRefusal::Empty;
    JournalTail tail;
    const std::optional<JournalEntry> entry = decodeJournalEntry(c.bytes, &why, &tail);
    ASSERT_TRUE(entry) << testing::PrintToString(why);
    std::vector<JournalEdit> expected = soupWithEdits().edits;
    expected.push_back({1, 0, 0, "Pie "});
    // Trims the three possible edits to those the case keeps. A count above three would pad the
    // list with empty edits, so the table has to stay within it.
    expected.resize(c.edits);
    EXPECT_EQ(entry->edits, expected);
    // Whatever was cut, the entry goes on right after the records taken.
    JournalEntry kept = *entry;
    kept.edits.clear();
    // Encoding what was read again must come to the same length as the tail's size, which shows
    // the tail points just behind the last record taken and not behind the junk.
    EXPECT_EQ(tail.size, journalEntryBytes(*entry).size());
    EXPECT_EQ(tail.nextSeq, c.edits + 1);
    // Cuts the damaged end off before appending, as a writer must: a record put after the junk
    // would lie beyond the point where reading stops. Position 0 with nothing removed fits a field
    // of whatever length, so the new edit holds in every case.
    std::string more = c.bytes.substr(0, tail.size);
    appendJournalEdit(more, {4, 0, 0, "x"}, tail);
    const std::optional<JournalEntry> after = decodeJournalEntry(more);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->edits.size(), c.edits + 1);
    // Piece by piece, an entry is vouched for by its base alone.
    for (const std::size_t piece : kPieceSizes)
        EXPECT_EQ(checkInPieces(c.bytes, piece), JournalRefusal::None) << piece << "-byte pieces";
}

// A hash changed in the first record costs all three edits, though the other two are untouched,
// because reading stops at the first failure. In TornInTheLine the nine bytes lost are "Pie " with
// its newline, the line's own newline and three digits of the hash, so the line itself is
// incomplete.
INSTANTIATE_TEST_SUITE_P(
    Entries, JournalLog,
    testing::Values(
        LogCase{"AllThree", kSoupWithThreeEdits, 3},
        LogCase{"NoneAfterTheBase",
                kSoupWithEditsBytes.substr(0, kSoupWithEditsBytes.find("edit 1")), 0},
        LogCase{"TornInTheLine", kSoupWithThreeEdits.substr(0, kSoupWithThreeEdits.size() - 9), 2},
        LogCase{"TornBeforeTheLastNewline",
                kSoupWithThreeEdits.substr(0, kSoupWithThreeEdits.size() - 1), 2},
        LogCase{"JunkAfterTheLast", kSoupWithThreeEdits + "edi", 3},
        LogCase{"ZerosAfterTheLast", kSoupWithThreeEdits + std::string(4096, '\0'), 3},
        LogCase{"TextChanged", replaced(kSoupWithThreeEdits, "Pie ", "Pia "), 2},
        LogCase{"HashChanged",
                replaced(kSoupWithThreeEdits, "00ed9e90dd12c5db", "005f2307b1206878"), 0},
        LogCase{"LengthLongerThanItsText", replaced(kSoupWithEditsBytes, " 2 dd23", " 3 dd23"), 1},
        LogCase{"NewlineAfterTextMissing", replaced(kSoupWithEditsBytes, "\xC3\xA9\n", "\xC3\xA9!"),
                1},
        LogCase{"SkipsANumber", kSoupWithEditsBytes + thirdNumbered(4), 2},
        LogCase{"NumberedAgain", kSoupWithEditsBytes + thirdNumbered(2), 2},
        LogCase{"RecordTwice", kSoupWithThreeEdits + kThirdRecord, 3},
        // Records of another base do not chain to this one.
        LogCase{"FromAnotherBase",
                kSoupWithEditsBytes.substr(0, kSoupWithEditsBytes.find("edit 1")) +
                    [] {
                        // Starts a log with the number and the edit of the soup's own first
                        // record, so the base it chains from is the one difference.
                        JournalTail other{0, 1, xxh64("another base")};
                        std::string out;
                        appendJournalEdit(out, {0, 6, 0, "!"}, other);
                        return out;
                    }(),
                0},
        LogCase{"FieldBeyondTheFive", third({5, 0, 0, "Pie "}), 2},
        // The name is 4 long: nothing goes at 5, and 4 cannot go from 1.
        LogCase{"PositionBeyondTheEnd", third({1, 5, 0, "Pie "}), 2},
        LogCase{"RemovesBeyondTheEnd", third({1, 1, 4, "Pie "}), 2},
        // After the second edit the memo is "Water" and an e: 6 units, not 10.
        LogCase{"FitsOnlyTheTextBeforeTheEdits", third({2, 10, 0, "Pie "}), 2},
        LogCase{"TextNotUtf8", third({1, 0, 0, "Pi\xE9 "}), 2}),
    caseName);

// Wherever a write is cut off, the records before the cut come back whole
// and none after it.
TEST(JournalLogFormat, EveryCutKeepsTheWholeRecordsBeforeIt) {
    // Offset i is where the entry ends after i whole edits: the start of "edit 1" is the end of
    // the base, and the last is the full size. This lets the table serve for the count and for the
    // tail's size.
    const std::size_t ends[] = {kSoupWithThreeEdits.find("edit 1"),
                                kSoupWithThreeEdits.find("edit 2"),
                                kSoupWithThreeEdits.find("edit 3"), kSoupWithThreeEdits.size()};
    // Begins at the end of the base, since a shorter cut would leave no complete base and the
    // entry would be refused outright.
    for (std::size_t cut = ends[0]; cut <= kSoupWithThreeEdits.size(); ++cut) {
        // Counts the record ends at or before the cut. A cut exactly at the start of "edit 3"
        // gives 2, and one byte earlier gives 1, because upper_bound passes over an end equal to
        // the cut.
        const std::size_t whole =
            std::size_t(std::upper_bound(ends + 1, std::end(ends), cut) - (ends + 1));
        JournalTail tail;
        const std::optional<JournalEntry> entry = decodeJournalEntry(
            std::string_view(kSoupWithThreeEdits).substr(0, cut), nullptr, &tail);
        ASSERT_TRUE(entry) << cut;
        EXPECT_EQ(entry->edits.size(), whole) << cut;
        EXPECT_EQ(tail.size, ends[whole]) << cut;
    }
}

TEST(JournalLogFormat, LengthsCountUtf16Units) {
    // é is one unit in two bytes, U+1F372 two units in four.
    EXPECT_EQ(utf16Length("a\xC3\xA9\xF0\x9F\x8D\xB2"), 4u);
    JournalEntry e = soupWithEdits();
    // The last field starts as "Me", 2 units. The first edit adds 2 units and 1 more, which makes
    // 5, so the second can remove exactly 5. Counted in bytes the field would be 8 long, and in
    // characters 4.
    e.edits = {{4, 2, 0, "\xF0\x9F\x8D\xB2\xC3\xA9"}, {4, 0, 5, ""}, {4, 0, 0, "x"}};
    const std::optional<JournalEntry> read = decodeJournalEntry(journalEntryBytes(e));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->edits, e.edits);
    // One unit more is beyond the end.
    e.edits[1].removed = 6;
    // One edit is left, not two: the third would fit the text on its own, but it comes after the
    // misfit and goes with it.
    EXPECT_EQ(decodeJournalEntry(journalEntryBytes(e))->edits.size(), 1u);
    // At the very end is still within the text.
    e.edits = {{1, 4, 0, " Pie"}, {1, 8, 0, "!"}};
    // Position 4 is the end of "Soup" and 8 the end of "Soup Pie", so the second edit fits only if
    // the first has been counted.
    EXPECT_EQ(decodeJournalEntry(journalEntryBytes(e))->edits, e.edits);
}

// The soup's parts with this base line and record.
std::string soupWithBase(const std::string& baseLine, const std::string& record = kSoupRecord) {
    return soupWith([&](Parts& p) {
        p.recordLine = baseLine;
        p.record = record;
    });
}

const std::string kSoupBaseLine = "base 33 3b1f5a9531c803b9 6 4 10 0 2\n";

TEST(JournalLogFormat, BaseLineIsTakenOnlyWhole) {
    // The intact line must first give the known good bytes, so that each line below is refused for
    // its one change and not for a slip shared by them all.
    ASSERT_EQ(soupWithBase(kSoupBaseLine),
              kVersion2SoupBytes.substr(0, kVersion2SoupBytes.find("edit 1")));
    // A doubled space among the lengths reads as an empty number, hence BadNumber, whereas a
    // missing or extra length makes the line itself malformed. "Malt" is as long as "Salt", so the
    // size still agrees and the hash has to catch it.
    const std::vector<std::pair<std::string, JournalRefusal>> cases{
        {soupWithBase("record 33 3b1f5a9531c803b9\n"), R::MalformedLine},
        {soupWithBase("base 33 3b1f5a9531c803b9 6 4 10 0\n"), R::MalformedLine},
        {soupWithBase("base 33 3b1f5a9531c803b9 6 4 10 0 2 1\n"), R::MalformedLine},
        {soupWithBase("base 33 3b1f5a9531c803b9 6 4 10  0 2\n"), R::BadNumber},
        {soupWithBase("base 33 3b1f5a9531c803b9 6 4 010 0 2\n"), R::BadNumber},
        {soupWithBase("base 34 3b1f5a9531c803b9 6 4 10 0 2\n"), R::BeyondInput},
        {soupWithBase("base 33 3b1f5a9531c803b8 6 4 10 0 2\n"), R::HashMismatch},
        {soupWithBase(kSoupBaseLine, replaced(kSoupRecord, "Salt", "Malt")), R::HashMismatch},
        {soupWithBase(
             "base 7 " +
                 [] {
                     // The true hash of a seven-byte record, so the size and hash checks pass and
                     // the refusal comes from the record ending inside its Date.
                     char t[17];
                     std::snprintf(t, sizeof t, "%016llx", (unsigned long long)xxh64("1/2/97\0"s));
                     return std::string(t);
                 }() +
                 " 6 0 0 0 0\n",
             "1/2/97\0"s),
         R::RecordNotLoadable},
    };
    for (const auto& [bytes, refusal] : cases) {
        JournalRefusal why = JournalRefusal::None;
        EXPECT_EQ(decodeJournalEntry(bytes, &why), std::nullopt) << bytes;
        EXPECT_EQ(why, refusal) << bytes;
        for (const std::size_t piece : kPieceSizes)
            EXPECT_EQ(checkInPieces(bytes, piece), refusal) << piece << "-byte pieces: " << bytes;
    }
}

// What the reader holds in memory: the base once, the edits once.
TEST(JournalLogFormat, TakingAnEntryKeepsOnlyTheBaseOfItsBytes) {
    const std::string bytes = kSoupWithThreeEdits;
    const std::optional<JournalEntry> entry = takeJournalEntry(bytes);
    ASSERT_TRUE(entry);
    // The record is the base's 33 bytes exactly, with none of the edit log that followed it in the
    // input.
    EXPECT_EQ(entry->record, kSoupRecord);
    EXPECT_EQ(entry->edits.size(), 3u);
}

// ---- Replaying edits

// Edits anywhere in a text of many chunks, those that cross chunk ends and
// empty whole chunks too, give what the same edits give a plain string.
TEST(JournalReplay, ChunkedTextTakesEditsAsAStringDoes) {
    // Five full chunks and a part of one, so the last chunk is not full and edits can fall on
    // either side of several boundaries.
    std::u16string model(5 * ReplayText::kChunkUnits + 123, u'a');
    for (std::size_t i = 0; i < model.size(); ++i)
        model[i] = char16_t(u'a' + i % 26);
    ReplayText text(model);
    // A fixed seed: the engine's sequence is set by the C++ standard, so a failing step number can
    // be reached again by running the test anew.
    std::mt19937_64 random(11);
    for (int step = 0; step < 3000; ++step) {
        // The modulus is one more than the size, so the position just behind the last unit comes
        // up too, and an emptied text does not divide by zero.
        const std::uint64_t at = random() % (model.size() + 1);
        std::uint64_t removed = 0;
        std::u16string added;
        // About a quarter of the steps delete, a quarter insert, and half are single keys. Removal
        // is capped at what lies after the position, so each edit in the loop is one that must be
        // accepted.
        switch (random() % 4) {
        case 0: // a chunk or more at once
            removed = std::min<std::uint64_t>(model.size() - at,
                                              random() % (3 * ReplayText::kChunkUnits));
            break;
        case 1:
            added.assign(std::size_t(random() % (3 * ReplayText::kChunkUnits)), u'+');
            break;
        default: // a key
            removed = std::min<std::uint64_t>(model.size() - at, random() % 2);
            added.assign(std::size_t(random() % 2), u'k');
            break;
        }
        ASSERT_TRUE(text.replace(at, removed, added)) << step;
        model.replace(std::size_t(at), std::size_t(removed), added);
        // Sizes are compared after each step because that is cheap; the full texts are compared
        // once the loop is done.
        ASSERT_EQ(text.size(), model.size()) << step;
    }
    EXPECT_EQ(text.text(), model);
    // Beyond the end nothing changes.
    EXPECT_FALSE(text.replace(model.size() + 1, 0, u"x"));
    // Starts within the text, at its last unit, but would remove 2 where 1 is left. The refusal
    // has to come before anything is changed, which the comparison below confirms.
    EXPECT_FALSE(text.replace(model.size() - 1, 2, u""));
    EXPECT_EQ(text.text(), model);
    // Emptied, it takes text again.
    ASSERT_TRUE(text.replace(0, model.size(), u""));
    ASSERT_TRUE(text.replace(0, 0, u"pie"));
    EXPECT_EQ(text.text(), u"pie");
}

TEST(JournalReplay, Utf16OfUtf8) {
    // Covers one to four UTF-8 bytes: the first three characters take one unit each and the last
    // takes a surrogate pair, 5 units in all.
    EXPECT_EQ(utf16Of("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8D\xB2"), u"a\u00e9\u20ac\U0001F372");
    // A byte that is not UTF-8 becomes one U+FFFD and the text after it is kept. The literal is
    // split so that the b is not read as part of the escape.
    EXPECT_EQ(utf16Of("a\xFF"
                      "b"),
              u"a\uFFFD"
              "b");
    EXPECT_EQ(utf16Of(""), u"");
}

struct ReplayCase {
    std::string name;
    FieldTexts base;
    std::vector<JournalEdit> edits;
    FieldTexts after;
    // One flag for each field in record order, set where an edit was made.
    std::array<bool, kRecipeFieldCount> touched;
    // Defaults to true, so a case spells it out just where the replay is expected to stop early.
    bool fits = true;
};

class JournalReplays : public testing::TestWithParam<ReplayCase> {};

TEST_P(JournalReplays, GiveTheTextTheEditsMade) {
    const ReplayCase& c = GetParam();
    // The replay works on this copy in place, and on failure too the edits made so far remain in
    // it, so a caller must look at the result before using the texts.
    FieldTexts texts = c.base;
    std::array<bool, kRecipeFieldCount> touched{};
    EXPECT_EQ(replayJournalEdits(texts, c.edits, touched), c.fits);
    EXPECT_EQ(texts, c.after);
    EXPECT_EQ(touched, c.touched);
}

// The same recipe as the soup record, but as the editor holds it: UTF-16 with LF, so the
// ingredients are 10 units long.
const FieldTexts kSoupTexts{u"1/2/97", u"Soup", u"Water\nSalt", u"", u"Me"};

// In the first edited case, removing the unit at 5 joins the lines to "WaterSalt", and ", " put at
// 5 gives "Water, Salt". In StopsAtAMisfit "Soup!" has 5 units, so 9 is beyond it; the last edit
// would fit but is not made, and the S stays.
INSTANTIATE_TEST_SUITE_P(
    Edits, JournalReplays,
    testing::Values(ReplayCase{"None", kSoupTexts, {}, kSoupTexts, {}},
                    ReplayCase{"TypingBackspaceAndDelete",
                               kSoupTexts,
                               {{0, 6, 0, "!"}, {2, 5, 1, ""}, {2, 5, 0, ", "}, {4, 0, 2, "Gran"}},
                               {u"1/2/97!", u"Soup", u"Water, Salt", u"", u"Gran"},
                               {true, false, true, false, true}},
                    // Positions count UTF-16 units: U+1F372 is two.
                    ReplayCase{"BeyondTheBasicPlane",
                               kSoupTexts,
                               {{3, 0, 0, "\xF0\x9F\x8D\xB2"}, {3, 2, 0, "!"}, {3, 0, 2, ""}},
                               {u"1/2/97", u"Soup", u"Water\nSalt", u"!", u"Me"},
                               {false, false, false, true, false}},
                    ReplayCase{"WholeTextReplaced",
                               kSoupTexts,
                               {{2, 0, 10, "Flour\nEggs\n"}},
                               {u"1/2/97", u"Soup", u"Flour\nEggs\n", u"", u"Me"},
                               {false, false, true, false, false}},
                    // Stops at the first edit that does not fit, those before it made.
                    ReplayCase{"StopsAtAMisfit",
                               kSoupTexts,
                               {{1, 4, 0, "!"}, {1, 9, 0, "?"}, {1, 0, 1, ""}},
                               {u"1/2/97", u"Soup!", u"Water\nSalt", u"", u"Me"},
                               {false, true, false, false, false},
                               false},
                    ReplayCase{
                        "FieldBeyondTheFive", kSoupTexts, {{5, 0, 0, "x"}}, kSoupTexts, {}, false}),
    caseName);

// ---- Names and owners

struct SessionIdCase {
    std::string name;
    std::string id;
    bool valid;
};

class SessionIds : public testing::TestWithParam<SessionIdCase> {};

// An entry's name sets dots between id, serial and suffix, so a dot inside an id would blur where
// the serial begins, and a slash would point out of the folder. An id that is refused yields an
// empty name.
TEST_P(SessionIds, AreHexAndDashesUpToForty) {
    const SessionIdCase& c = GetParam();
    EXPECT_EQ(isValidSessionId(c.id), c.valid);
    // Only a valid id names files.
    EXPECT_EQ(sessionLockName(c.id).empty(), !c.valid);
    EXPECT_EQ(entryName(c.id, 1).empty(), !c.valid);
    if (c.valid) {
        EXPECT_EQ(parseSessionLockName(sessionLockName(c.id)), c.id);
        EXPECT_EQ(parseEntryName(entryName(c.id, 1)), (JournalEntryId{c.id, 1}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, SessionIds,
    testing::Values(SessionIdCase{"PidAndRandom", "4242-9f3ac01b", true},
                    SessionIdCase{"OneChar", "a", true}, SessionIdCase{"OnlyADash", "-", true},
                    SessionIdCase{"Forty", std::string(40, 'f'), true},
                    SessionIdCase{"FortyOne", std::string(41, 'f'), false},
                    SessionIdCase{"Empty", "", false},
                    SessionIdCase{"UpperCase", "4242-9F3A", false},
                    SessionIdCase{"NotHex", "4242-g", false}, SessionIdCase{"Dot", "42.42", false},
                    SessionIdCase{"Slash", "42/42", false}, SessionIdCase{"Space", "42 42", false}),
    caseName);

TEST(JournalNames, AreBuiltFromIdAndSerial) {
    EXPECT_EQ(sessionLockName("4242-9f3a"), "session-4242-9f3a.lock");
    EXPECT_EQ(entryName("4242-9f3a", 7), "4242-9f3a.7.entry");
    EXPECT_EQ(entryName("4242-9f3a", 0), "4242-9f3a.0.entry");
    EXPECT_EQ(entryName("4242-9f3a", 999999), "4242-9f3a.999999.entry");
    // Serials run from 0 to 999999. Outside that range the result is an empty name, which a caller
    // has to check for before opening a file.
    EXPECT_EQ(entryName("4242-9f3a", 1000000), "");
    EXPECT_EQ(entryName("4242-9f3a", -1), "");
    // The suffix goes behind the whole entry name, so a half-written file does not parse as an
    // entry; the TempFile case below relies on that.
    EXPECT_EQ(entryTempName("4242-9f3a.7.entry"), "4242-9f3a.7.entry.tmp");
}

struct EntryNameCase {
    std::string name;
    std::string file;
    std::optional<JournalEntryId> parsed;
};

class EntryNames : public testing::TestWithParam<EntryNameCase> {};

TEST_P(EntryNames, ParseOnlyWhatEntryNameMakes) {
    const EntryNameCase& c = GetParam();
    const std::optional<JournalEntryId> parsed = parseEntryName(c.file);
    EXPECT_EQ(parsed, c.parsed);
    if (parsed) {
        // Building the name again must give the same file name, which leaves one spelling for each
        // entry. That is why "ab.07.entry" is refused: it would come back as "ab.7.entry", another
        // file.
        EXPECT_EQ(entryName(parsed->sessionId, parsed->serial), c.file);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, EntryNames,
    testing::Values(EntryNameCase{"Plain", "4242-9f3a.7.entry", JournalEntryId{"4242-9f3a", 7}},
                    EntryNameCase{"SerialZero", "ab.0.entry", JournalEntryId{"ab", 0}},
                    EntryNameCase{"LargestSerial", "ab.999999.entry", JournalEntryId{"ab", 999999}},
                    EntryNameCase{"SerialOneMillion", "ab.1000000.entry", std::nullopt},
                    EntryNameCase{"SerialLeadingZero", "ab.07.entry", std::nullopt},
                    EntryNameCase{"SerialSigned", "ab.+7.entry", std::nullopt},
                    EntryNameCase{"SerialNegative", "ab.-7.entry", std::nullopt},
                    EntryNameCase{"SerialMissing", "ab..entry", std::nullopt},
                    EntryNameCase{"SerialWithSpace", "ab.7 .entry", std::nullopt},
                    EntryNameCase{"TwoSerials", "ab.7.8.entry", std::nullopt},
                    EntryNameCase{"IdMissing", ".7.entry", std::nullopt},
                    EntryNameCase{"NoSerialPart", "ab.entry", std::nullopt},
                    EntryNameCase{"TempFile", "ab.7.entry.tmp", std::nullopt},
                    EntryNameCase{"LockFile", "session-ab.lock", std::nullopt},
                    EntryNameCase{"HiddenFile", ".ab.7.entry", std::nullopt},
                    EntryNameCase{"ParentFolder", "../ab.7.entry", std::nullopt},
                    EntryNameCase{"InAFolder", "x/ab.7.entry", std::nullopt},
                    EntryNameCase{"UpperCaseId", "AB.7.entry", std::nullopt},
                    EntryNameCase{"UpperCaseSuffix", "ab.7.ENTRY", std::nullopt},
                    EntryNameCase{"IdTooLong", std::string(41, 'a') + ".7.entry", std::nullopt},
                    EntryNameCase{"OtherFile", "notes.txt", std::nullopt},
                    EntryNameCase{"Empty", "", std::nullopt}),
    caseName);

TEST(JournalNames, LockNamesParseToTheirIdOnly) {
    EXPECT_EQ(parseSessionLockName("session-4242-9f3a.lock"), "4242-9f3a");
    for (const char* other : {"session-.lock", "session-4242.lock.tmp", "session-AB.lock",
                              "4242.lock", "session-4242", "session-42/42.lock", "4242.7.entry"})
        EXPECT_EQ(parseSessionLockName(other), std::nullopt) << other;
}

struct OrphanCase {
    std::string name;
    std::vector<std::string> files;
    // The sessions still running, which the caller has to find out first; the function is given
    // names alone and opens nothing in these tests.
    std::vector<std::string> live;
    std::string own;
    std::vector<JournalEntryId> orphans;
    std::vector<std::string> temps; // removed as cut off
};

class Orphans : public testing::TestWithParam<OrphanCase> {};

// What the folder's names say: the sessions to try the lock of, then, with
// those found live, what the ended ones left.
TEST_P(Orphans, AreTheFilesOfSessionsGone) {
    const OrphanCase& c = GetParam();
    const OrphanedFiles found = orphanedFiles(c.files, c.live, c.own);
    EXPECT_EQ(found.entries, c.orphans);
    EXPECT_EQ(found.tempFiles, c.temps);
    // Every session an orphan or a live id comes from was named, and never
    // this session.
    const std::vector<std::string> named = sessionsNamed(c.files, c.own);
    EXPECT_TRUE(std::is_sorted(named.begin(), named.end()));
    // This session must not be among the sessions whose lock is tried, nor may its entries count
    // as left behind, even when it is missing from the live list.
    EXPECT_EQ(std::count(named.begin(), named.end(), c.own), 0);
    for (const JournalEntryId& id : found.entries)
        EXPECT_EQ(std::count(named.begin(), named.end(), id.sessionId), 1) << id.sessionId;
}

// Unsorted on purpose and mixed: dd-4 has just a lock, ee-5 just a temporary file, and
// "cc-3.09.entry" and "notes.txt" are names that must be passed over.
const std::vector<std::string> kFolder{
    "cc-3.10.entry", "cc-3.9.entry",     "0f-9.1.entry",      "aa-1.1.entry",
    "bb-2.4.entry",  "cc-3.2.entry.tmp", "session-cc-3.lock", "session-aa-1.lock",
    "notes.txt",     "cc-3.09.entry",    "ee-5.1.entry.tmp",  "session-dd-4.lock"};

// With aa-1 as this session and bb-2 live, the entries left belong to 0f-9 and cc-3. The lock of
// dd-4 adds nothing, as it comes with no entry. Temporary files follow the same rule: in AllLive
// that of ee-5 stays because its session runs. A name listed twice still gives one orphan.
INSTANTIATE_TEST_SUITE_P(
    Names, Orphans,
    testing::Values(
        // Sorted by session, then by serial as a number (9 before 10).
        OrphanCase{"OthersThanOwnAndLive",
                   kFolder,
                   {"bb-2"},
                   "aa-1",
                   {{"0f-9", 1}, {"cc-3", 9}, {"cc-3", 10}},
                   {"cc-3.2.entry.tmp", "ee-5.1.entry.tmp"}},
        OrphanCase{"NoneLive",
                   kFolder,
                   {},
                   "dd-4",
                   {{"0f-9", 1}, {"aa-1", 1}, {"bb-2", 4}, {"cc-3", 9}, {"cc-3", 10}},
                   {"cc-3.2.entry.tmp", "ee-5.1.entry.tmp"}},
        OrphanCase{"AllLive", kFolder, {"cc-3", "0f-9", "bb-2", "ee-5"}, "aa-1", {}, {}},
        OrphanCase{"OwnAlsoAmongLive",
                   {"aa-1.1.entry", "bb-2.1.entry", "aa-1.2.entry.tmp"},
                   {"aa-1"},
                   "aa-1",
                   {{"bb-2", 1}},
                   {}},
        OrphanCase{
            "NameListedTwice", {"bb-2.1.entry", "bb-2.1.entry"}, {}, "aa-1", {{"bb-2", 1}}, {}},
        OrphanCase{"EmptyFolder", {}, {"bb-2"}, "aa-1", {}, {}}),
    caseName);

TEST(JournalNames, SessionsNamedAreEveryOtherRunsLockEntryOrTemporaryFile) {
    // A lock, an entry or a temporary file is each enough to name a session, and a session with
    // several of them is listed once.
    EXPECT_EQ(sessionsNamed(kFolder, "aa-1"),
              (std::vector<std::string>{"0f-9", "bb-2", "cc-3", "dd-4", "ee-5"}));
    EXPECT_EQ(sessionsNamed({"notes.txt", "session-.lock", "AB.1.entry"}, "aa-1"),
              std::vector<std::string>{});
}

// ---- Debounce

using namespace std::chrono_literals;
using TimePoint = JournalDebounce::TimePoint;

struct Event {
    enum Kind { Edit, Snapshot, Saved, Clear } kind;
    // Read for edits and snapshots; play passes no time on for Saved and Clear, so their value has
    // no effect.
    int ms = 0;
};

struct DebounceCase {
    std::string name;
    std::vector<Event> events;
    // The moment the next write is due, or empty when nothing waits to be written.
    std::optional<int> dueMs;
};

// Feeds the events in list order, which need not be time order: several cases report a snapshot
// after edits that are later than it.
void play(JournalDebounce& d, const std::vector<Event>& events) {
    for (const Event& e : events) {
        // Times are counted from the clock's epoch and handed in, so no test reads a real clock or
        // waits.
        const TimePoint at = TimePoint{} + std::chrono::milliseconds(e.ms);
        switch (e.kind) {
        case Event::Edit:
            d.onEdit(at);
            break;
        case Event::Snapshot:
            d.onSnapshot(at);
            break;
        case Event::Saved:
            d.onSaved();
            break;
        case Event::Clear:
            d.clear();
            break;
        }
    }
}

class Debounce : public testing::TestWithParam<DebounceCase> {};

// The due time is the earlier of two: half a second after the latest edit, and two seconds after
// the first edit not yet covered. Typing from 1000 to 2800 gives 3300 and 3000, so 3000 wins;
// typing from 1000 to 1400 gives 1900 and 3000, so the quiet wins. Being pending and having a due
// time must agree.
TEST_P(Debounce, WritesAfterQuietOrAtTheLatestTwoSecondsOn) {
    JournalDebounce d;
    play(d, GetParam().events);
    const std::optional<int> due = GetParam().dueMs;
    EXPECT_EQ(d.pending(), due.has_value());
    EXPECT_EQ(d.dueAt(),
              due ? std::optional(TimePoint{} + std::chrono::milliseconds(*due)) : std::nullopt);
}

// Makes an edit at both ends when the span is a multiple of the step: 1000 to 2800 by 200 is ten
// edits. The step must be above zero or the loop does not end.
std::vector<Event> typing(int fromMs, int toMs, int everyMs) {
    std::vector<Event> events;
    for (int t = fromMs; t <= toMs; t += everyMs)
        events.push_back({Event::Edit, t});
    return events;
}

// Appends further events in the order given, by a fold over the comma operator, which works from
// left to right.
template <class... Tail> std::vector<Event> then(std::vector<Event> events, Tail... tail) {
    (events.push_back(tail), ...);
    return events;
}

constexpr auto E = Event::Edit;
constexpr auto S = Event::Snapshot;

// At equal times the order of the calls decides: an edit at 1500 told after the snapshot of 1500
// is pending, while one told before it is covered. In LongTypingAfterAnOldSnapshot the snapshot of
// 2000 is told after edits up to 5000; the bound then runs from the snapshot's own time, 2000 +
// 2000 = 4000, and not from the next edit at 2100.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Debounce,
    testing::Values(
        DebounceCase{"NothingEdited", {}, std::nullopt}, DebounceCase{"OneEdit", {{E, 1000}}, 1500},
        DebounceCase{"TwoEditsInAQuietSpell", {{E, 1000}, {E, 1300}}, 1800},
        DebounceCase{"EditsAtTheSameTime", {{E, 1000}, {E, 1000}}, 1500},
        // Typing every 200 ms never leaves half a second quiet.
        DebounceCase{"SteadyTypingIsWrittenAfterTwoSeconds", typing(1000, 2800, 200), 3000},
        DebounceCase{"QuietComesFirst", typing(1000, 1400, 200), 1900},
        DebounceCase{"SnapshotCoversEarlierEdits", {{E, 1000}, {S, 1500}}, std::nullopt},
        DebounceCase{"SnapshotCoversAnEditAtItsTime", {{E, 1000}, {S, 1000}}, std::nullopt},
        DebounceCase{"SnapshotWithNothingPending", {{S, 1000}}, std::nullopt},
        DebounceCase{"EditAfterSnapshot", {{E, 1000}, {S, 1500}, {E, 1500}}, 2000},
        // The two-second bound restarts at the first edit the snapshot lacks.
        DebounceCase{"TypingOnAfterSnapshot",
                     then(typing(1000, 2800, 200), Event{S, 3000}, Event{E, 3100}, Event{E, 4900}),
                     5100},
        DebounceCase{"SnapshotTakenBeforeLaterEdits", {{E, 1000}, {E, 1700}, {S, 1600}}, 2200},
        DebounceCase{"SnapshotOlderThanAllEdits", {{E, 1000}, {E, 1200}, {S, 900}}, 1700},
        DebounceCase{"LongTypingAfterAnOldSnapshot", then(typing(1000, 5000, 100), Event{S, 2000}),
                     4000},
        DebounceCase{"Saved", {{E, 1000}, {Event::Saved, 0}}, std::nullopt},
        DebounceCase{"EditAfterSaved", {{E, 1000}, {Event::Saved, 0}, {E, 1200}}, 1700},
        DebounceCase{"Cleared", {{E, 1000}, {E, 1100}, {Event::Clear, 0}}, std::nullopt}),
    caseName);

struct QuietCase {
    std::string name;
    std::vector<Event> events;
    int atMs = 0;
    // Separate from being pending: a save leaves nothing to write, yet the user may still be
    // typing.
    bool quiet = false;
};

class DebounceQuiet : public testing::TestWithParam<QuietCase> {};

// Quiet is half a second since the latest edit, whatever was written or saved since.
TEST_P(DebounceQuiet, HalfASecondAfterTheLatestEdit) {
    JournalDebounce d;
    play(d, GetParam().events);
    EXPECT_EQ(d.quietAt(TimePoint{} + std::chrono::milliseconds(GetParam().atMs)),
              GetParam().quiet);
}

// The half second is inclusive: 1499 is too early after an edit at 1000, and 1500 is quiet. An
// edit at 1000 told after one at 1300 must not move the latest time back, so quiet begins at 1800
// and 1700 is still too early. With no edit at all it is quiet.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DebounceQuiet,
    testing::Values(QuietCase{"NothingEdited", {}, 1000, true},
                    QuietCase{"JustUnderHalfASecond", {{E, 1000}}, 1499, false},
                    QuietCase{"HalfASecond", {{E, 1000}}, 1500, true},
                    QuietCase{"FromTheLatestEdit", {{E, 1000}, {E, 1300}}, 1700, false},
                    QuietCase{"AnEarlierEditToldLate", {{E, 1300}, {E, 1000}}, 1700, false},
                    QuietCase{"SnapshotIsNoQuiet", {{E, 1000}, {S, 1200}}, 1400, false},
                    QuietCase{"SaveIsNoQuiet", {{E, 1000}, {Event::Saved, 0}}, 1400, false},
                    QuietCase{"QuietAfterASave", {{E, 1000}, {Event::Saved, 0}}, 1500, true}),
    caseName);

// ---- A journal that fails

TEST(JournalFailureNotice, NamesTheFolderAndTheReason) {
    // ENOSPC has no wording of its own here and is shown by number, 28 being its value on Linux.
    // EPERM below gets a phrase instead, so both ways of naming a reason are covered.
    EXPECT_EQ(journalFailureNotice("/home/cook/.local/state/larnowe/recovery", ENOSPC),
              "Unsaved changes cannot be kept for recovery in "
              "/home/cook/.local/state/larnowe/recovery: I/O error 28.");
    EXPECT_EQ(journalFailureNotice("/s/larnowe/recovery", EPERM),
              "Unsaved changes cannot be kept for recovery in /s/larnowe/recovery: File access "
              "denied.");
}

struct TroubleCase {
    std::string name;
    // Outcomes (0: worked) and tells (-1: the user was told of what was due).
    std::vector<int> steps;
    // A 0 in this list means that a tell found nothing to report.
    std::vector<int> due; // what was due before each tell, in order
    int dueAtEnd;
};

class JournalTroubles : public testing::TestWithParam<TroubleCase> {};

TEST_P(JournalTroubles, AreToldOnceAndAgainOnlyAfterItWorked) {
    JournalTrouble trouble;
    std::vector<int> told;
    for (const int step : GetParam().steps) {
        if (step == -1) {
            // What is due is read before told() is called, since telling is what clears it.
            told.push_back(trouble.due());
            trouble.told();
        } else {
            trouble.onResult(step);
        }
    }
    EXPECT_EQ(told, GetParam().due);
    EXPECT_EQ(trouble.due(), GetParam().dueAtEnd);
}

// Outcomes are errno values, which are positive, or 0 for success, so a negative number cannot be
// mistaken for one.
constexpr int kTell = -1;

// After EIO has been told, further failures stay silent even with another reason, until a 0 ends
// the run; the next failure is then due again. Before anything is told, a newer reason replaces
// the older, and a success clears it altogether.
INSTANTIATE_TEST_SUITE_P(
    Notices, JournalTroubles,
    testing::Values(TroubleCase{"NothingFailed", {0, 0}, {}, 0},
                    TroubleCase{"FailureIsDue", {0, ENOSPC}, {}, ENOSPC},
                    TroubleCase{"ToldOnceForARun", {EIO, kTell, EIO, ENOSPC}, {EIO}, 0},
                    TroubleCase{"AgainAfterItWorked", {EIO, kTell, 0, ENOSPC}, {EIO}, ENOSPC},
                    TroubleCase{"NotAgainWithoutWorking", {EIO, kTell, EIO, kTell}, {EIO, 0}, 0},
                    // Nothing is at risk once a write went through.
                    TroubleCase{"ForgottenWhenItWorksBeforeTold", {EIO, 0}, {}, 0},
                    TroubleCase{"LatestReasonUntilTold", {EPERM, ENOSPC}, {}, ENOSPC}),
    caseName);

// The number itself is written in digits; what changes is the noun, singular for 1 and plural for
// 2 and 10.
TEST(RecoveryQuestion, CountsRecipesInWords) {
    EXPECT_EQ(recoveryQuestion(1),
              "Larnowe was not closed properly. Do you wish to recover 1 unsaved recipe?");
    EXPECT_EQ(recoveryQuestion(2),
              "Larnowe was not closed properly. Do you wish to recover 2 unsaved recipes?");
    EXPECT_EQ(recoveryQuestion(10),
              "Larnowe was not closed properly. Do you wish to recover 10 unsaved recipes?");
}

} // namespace
