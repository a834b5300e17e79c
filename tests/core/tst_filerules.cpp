/*
 * Checks the rules for following a link and for calling a folder private, then a safety copy's
 * note and the content digest in it. The two rules take plain mode bits and user ids, so their
 * tables need no real files. The note tests write with the safetyCopy functions and read back with
 * readSafetyCopyNote: a bad head refuses the note, a bad line after it is passed over.
 */
#include "casenames.h"
#include "core/filerules.h"
#include "core/safetycopy.h"

#include <gtest/gtest.h>

using namespace larnowe;

namespace {

using larnowe::test::caseName;
using larnowe::test::PrintTo;

// Id 0 is root; the other two need only differ from it and from each other.
constexpr unsigned kMe = 1000;
constexpr unsigned kRoot = 0;
constexpr unsigned kOther = 1001;

struct LinkCase {
    const char* name;
    unsigned folderMode;
    unsigned folderOwner;
    unsigned linkOwner;
    bool followed;
};

class LinkRule : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkRule, AsTheKernelsProtectedSymlinks) {
    const LinkCase& c = GetParam();
    EXPECT_EQ(mayFollowLink(c.folderMode, c.folderOwner, c.linkOwner, kMe), c.followed);
}

// A link is refused when three things hold together: the folder is sticky (01000), others may
// write to it (0002), and the link's owner is neither the caller nor the folder's owner. 041775
// lacks the others' write bit, so a stranger's link there is followed. Owning the folder does not
// help the caller: a link of 1001 in the caller's own 041777 folder is still refused.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkRule,
    ::testing::Values(LinkCase{"TmpOthersLink", 041777, kRoot, kOther, false},
                      LinkCase{"TmpMyLink", 041777, kRoot, kMe, true},
                      LinkCase{"TmpRootsLink", 041777, kRoot, kRoot, true},
                      LinkCase{"MyStickySharedFolderOthersLink", 041777, kMe, kOther, false},
                      LinkCase{"OthersStickySharedFolderTheirLink", 041777, kOther, kOther, true},
                      LinkCase{"SharedWithoutSticky", 040777, kRoot, kOther, true},
                      LinkCase{"StickyGroupWritableOnly", 041775, kRoot, kOther, true},
                      LinkCase{"PlainFolder", 040755, kOther, kOther, true}),
    caseName);

struct FolderCase {
    const char* name;
    bool isFolder;
    unsigned mode;
    unsigned owner;
    bool isPrivate;
};

class PrivateFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(PrivateFolder, OwnAndWritableByNobodyElse) {
    const FolderCase& c = GetParam();
    EXPECT_EQ(isPrivateFolder(c.isFolder, c.mode, c.owner, kMe), c.isPrivate);
}

// Both write bits of 0022 must be clear: 0755 passes, while 0770 and 0707 each fail on one of
// them. Root's 0700 folder fails on its owner alone.
INSTANTIATE_TEST_SUITE_P(Table, PrivateFolder,
                         ::testing::Values(FolderCase{"Mine0700", true, 040700, kMe, true},
                                           FolderCase{"Mine0755", true, 040755, kMe, true},
                                           FolderCase{"GroupWritable", true, 040770, kMe, false},
                                           FolderCase{"OthersWritable", true, 040707, kMe, false},
                                           FolderCase{"Everyones", true, 041777, kMe, false},
                                           FolderCase{"SomeoneElses", true, 040700, kOther, false},
                                           FolderCase{"Roots", true, 040700, kRoot, false},
                                           FolderCase{"NotAFolder", false, 0100600, kMe, false}),
                         caseName);

TEST(SafetyCopyNote, ComesBackAsWrittenLineByLine) {
    const std::string path = "/odd\npath/with\xff bytes";
    const ContentDigest old = digestOf("old content");
    // The hash starts with a zero digit, so it comes back only if the writer pads to 16 digits.
    const ContentDigest fresh{3, 0x0123456789abcdef};
    std::string bytes = safetyCopyNoteHead(path);
    auto note = readSafetyCopyNote(bytes);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->path, path);
    EXPECT_FALSE(note->old || note->written || note->kept);

    bytes += safetyCopyOldLine(old);
    bytes += safetyCopyNewLine(fresh);
    bytes += kSafetyCopyKeptLine;
    note = readSafetyCopyNote(bytes);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->old, old);
    EXPECT_EQ(note->written, fresh);
    EXPECT_TRUE(note->kept);
}

TEST(SafetyCopyNote, ACutOffLastLineIsLeftOut) {
    const std::string whole = safetyCopyNoteHead("/r.txt") + safetyCopyOldLine(digestOf("x"));
    const std::string next = safetyCopyNewLine(digestOf("yz"));
    // The longest cut lacks just the last byte, and even then the line must not count.
    for (std::size_t cut = 0; cut < next.size(); ++cut) {
        const auto note = readSafetyCopyNote(whole + next.substr(0, cut));
        ASSERT_TRUE(note) << cut;
        EXPECT_EQ(note->old, digestOf("x"));
        EXPECT_FALSE(note->written) << cut;
    }
}

TEST(SafetyCopyNote, RefusesAnyOtherHead) {
    const std::string good = safetyCopyNoteHead("/r.txt");
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(readSafetyCopyNote(good.substr(0, cut))) << cut;
    EXPECT_FALSE(readSafetyCopyNote("larnowe-safety-copy 2\npath 6\n/r.txt\n"));
    // 06 would mean the same length as 6, but a length has one spelling.
    EXPECT_FALSE(readSafetyCopyNote("larnowe-safety-copy 1\npath 06\n/r.txt\n"));
    EXPECT_FALSE(readSafetyCopyNote("larnowe-safety-copy 1\npath 0\n\n"));
    // Five bytes end before the last t, where a newline is due.
    EXPECT_FALSE(readSafetyCopyNote("larnowe-safety-copy 1\npath 5\n/r.txt\n"));
    EXPECT_FALSE(readSafetyCopyNote(std::string("larnowe-safety-copy 1\npath 3\n/\0r\n", 30)));
    EXPECT_FALSE(readSafetyCopyNote("larnowe-safety-copy 1\npath 99999999999999999999999\n"));
}

TEST(SafetyCopyNote, MalformedDigestsSayNothing) {
    const std::string head = safetyCopyNoteHead("/r.txt");
    // Such a line leaves its field unset without costing the path. The third hash has 15 digits.
    for (const char* line :
         {"old 3 0123456789ABCDEF\n", "old 03 0123456789abcdef\n", "old 3 0123456789abcde\n",
          "old -3 0123456789abcdef\n", "old 3\n", "kept \n"}) {
        const auto note = readSafetyCopyNote(head + line);
        ASSERT_TRUE(note) << line;
        EXPECT_FALSE(note->old || note->kept) << line;
    }
}

TEST(ContentHasher, PiecesHashAsTheWhole) {
    ContentHasher pieces;
    pieces.add("hello, ");
    // An empty piece must leave the running hash as it was.
    pieces.add("");
    pieces.add("world");
    EXPECT_EQ(pieces.digest(), digestOf("hello, world"));
    EXPECT_EQ(digestOf("hello, world").length, 12u);
    EXPECT_NE(digestOf("hello, world").hash, digestOf("hello, worle").hash);
    EXPECT_EQ(digestOf("").hash, 0xcbf29ce484222325u); // FNV-1a's offset basis
}

} // namespace
