/*
 * Decides from mode bits and owner ids alone whether a link may be followed and whether a folder
 * is private; it makes no system calls, so the caller supplies the values.
 */
#include "core/filerules.h"

namespace larnowe {

namespace {

// POSIX's values, which every Linux file system uses.
constexpr unsigned kSticky = 01000;
constexpr unsigned kGroupWrite = 020;
constexpr unsigned kOtherWrite = 02;

} // namespace

bool mayFollowLink(unsigned folderMode, unsigned folderOwner, unsigned linkOwner,
                   unsigned follower) {
    // Both bits are needed: mode 01777 counts as shared, 0777 and 01755 do not.
    const bool shared = (folderMode & kSticky) && (folderMode & kOtherWrite);
    return !shared || linkOwner == follower || linkOwner == folderOwner;
}

bool isPrivateFolder(bool isFolder, unsigned mode, unsigned owner, unsigned user) {
    return isFolder && owner == user && (mode & (kGroupWrite | kOtherWrite)) == 0;
}

} // namespace larnowe
