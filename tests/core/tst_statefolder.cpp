/*
 * Checks how the state folder is derived from two environment values passed in as plain strings,
 * so the process environment is never touched. An absolute XDG value wins, otherwise an absolute
 * home gives .local/state below it, and with neither the result is empty.
 */
#include "casenames.h"
#include "core/statefolder.h"

#include <gtest/gtest.h>

using namespace larnowe;

namespace {

using larnowe::test::caseName;
using larnowe::test::PrintTo;

struct FolderCase {
    const char* name;
    const char* xdgStateHome;
    const char* home;
    // Empty when neither value starts with a slash.
    const char* folder;
};

class StateFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(StateFolder, FromTheEnvironment) {
    EXPECT_EQ(stateFolder(GetParam().xdgStateHome, GetParam().home), GetParam().folder);
}

// Trailing slashes are dropped before joining, so "/x/state//" gives "/x/state/larnowe" and a bare
// "/" gives "/larnowe".
INSTANTIATE_TEST_SUITE_P(
    Table, StateFolder,
    ::testing::Values(
        FolderCase{"XdgWins", "/x/state", "/home/u", "/x/state/larnowe"},
        FolderCase{"XdgTrailingSlashes", "/x/state//", "/home/u", "/x/state/larnowe"},
        FolderCase{"XdgIsRoot", "/", "/home/u", "/larnowe"},
        FolderCase{"XdgUnset", "", "/home/u", "/home/u/.local/state/larnowe"},
        FolderCase{"XdgRelativeIsIgnored", "state", "/home/u", "/home/u/.local/state/larnowe"},
        FolderCase{"XdgTildeIsRelative", "~/state", "/home/u", "/home/u/.local/state/larnowe"},
        FolderCase{"HomeTrailingSlash", "", "/home/u/", "/home/u/.local/state/larnowe"},
        FolderCase{"HomeIsRoot", "", "/", "/.local/state/larnowe"},
        FolderCase{"NeitherSet", "", "", ""}, FolderCase{"HomeRelative", "", "home/u", ""},
        FolderCase{"BothRelative", "state", "home", ""}),
    caseName);

} // namespace
