#pragma once

// Whose files and folders the program may trust. The values are stat(2)'s:
// owners as user ids, modes with POSIX's permission bits.

namespace larnowe {

// The kernel's protected-symlinks rule, applied where the program follows a
// link itself: a link in a folder that everybody may write and that has the
// sticky bit (the system's temporary folder) is followed only when it is the
// follower's own or the folder owner's, since anyone else may have planted it.
bool mayFollowLink(unsigned folderMode, unsigned folderOwner, unsigned linkOwner,
                   unsigned follower);

// A folder the program keeps its state in (safety copies, the recovery
// journal) must be the user's own and writable by nobody else: otherwise
// someone else can remove, swap or plant what is in it.
bool isPrivateFolder(bool isFolder, unsigned mode, unsigned owner, unsigned user);

} // namespace larnowe
