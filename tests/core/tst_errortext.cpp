/*
 * Checks the wording of error messages built from error codes, plain texts and file paths. The
 * functions under test return strings, so the comparisons are exact down to spaces, full stops and
 * line breaks.
 */
#include "core/errortext.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace larnowe;

struct IoCase {
    int code;
    const char* text;
};

void PrintTo(const IoCase& c, std::ostream* os) {
    *os << c.code << " -> " << c.text;
}

class IoErrorText : public ::testing::TestWithParam<IoCase> {};

TEST_P(IoErrorText, MapsErrnoByMeaning) {
    EXPECT_EQ(ioErrorText(GetParam().code), GetParam().text);
}

// Codes with a known meaning share a few texts, and the others fall back to their number, as with
// ENOSPC and EIO. The expected 28 and 5 are the values these two have on Linux.
INSTANTIATE_TEST_SUITE_P(
    Table, IoErrorText,
    ::testing::Values(IoCase{ENOENT, "File not found"}, IoCase{ENOTDIR, "Invalid filename"},
                      IoCase{ENAMETOOLONG, "Invalid filename"}, IoCase{EINVAL, "Invalid filename"},
                      IoCase{EMFILE, "Too many open files"}, IoCase{ENFILE, "Too many open files"},
                      IoCase{EACCES, "File access denied"}, IoCase{EPERM, "File access denied"},
                      IoCase{ENOSPC, "I/O error 28"}, IoCase{EIO, "I/O error 5"}),
    [](const ::testing::TestParamInfo<IoCase>& info) {
        // Test names must be unique, so a code can appear in the table only once.
        return "errno" + std::to_string(info.param.code);
    });

// The last character alone decides, by its character code: '-' is 45, '.' is 46 and '/' is 47, so
// "a/" gets a full stop and "a-" does not. An empty text has no last character and stays empty.
TEST(GeneralErrorText, AddsFullStopOnlyAfterCharactersSortingAfterIt) {
    EXPECT_EQ(withFullStop("There is no default printer currently selected"),
              "There is no default printer currently selected.");
    EXPECT_EQ(withFullStop("I/O error 28"), "I/O error 28."); // digits sort after '.'
    EXPECT_EQ(withFullStop("Done."), "Done.");
    EXPECT_EQ(withFullStop("Really!"), "Really!"); // '!' sorts before '.'
    EXPECT_EQ(withFullStop("a-"), "a-");
    EXPECT_EQ(withFullStop("a/"), "a/.");
    EXPECT_EQ(withFullStop(""), "");
}

// Without a kept copy the plain error text is returned, with no full stop. The path contains %r to
// show that it is inserted as it stands and not treated as a placeholder.
TEST(WriteErrorText, NamesTheKeptCopy) {
    EXPECT_EQ(writeErrorText(ENOSPC, ""), "I/O error 28");
    EXPECT_EQ(writeErrorText(ENOSPC, "/s/%r.txt~abcdef"),
              "I/O error 28.  The file may be damaged; a copy of it as it was before this save is "
              "kept in /s/%r.txt~abcdef.");
}

// The first list holds files that were restored, the second pairs a damaged file with its kept
// copy. One restored file is named within the sentence, several are listed a line each, and a
// blank line separates the two kinds. With both lists empty the text is empty too.
TEST(InterruptedSavesText, OneBoxForEverythingFound) {
    EXPECT_EQ(interruptedSavesText({"/h/r.txt"}, {}),
              "An interrupted save was undone: /h/r.txt is as it was before that save.");
    EXPECT_EQ(interruptedSavesText({"/h/a.txt", "/h/larn.ini"}, {}),
              "Interrupted saves were undone; these files are as they were before them:\n"
              "/h/a.txt\n/h/larn.ini");
    EXPECT_EQ(interruptedSavesText({"/h/a.txt"}, {{"/h/b.txt", "/s/%h%b.txt~abcdef"}}),
              "An interrupted save was undone: /h/a.txt is as it was before that save.\n\n"
              "An interrupted save of /h/b.txt could not be undone: the file may be damaged; a "
              "copy of it as it was before that save is kept in /s/%h%b.txt~abcdef.");
    EXPECT_EQ(interruptedSavesText({}, {}), "");
}
