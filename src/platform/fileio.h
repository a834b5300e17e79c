#pragma once

#include "platform/result.h"
#include "platform/uniquefd.h"

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

// The system calls and small file helpers every writer of the program's
// files goes through: the atomic writer, the in-place writer, the journal.

namespace larnowe {

// The system calls behind every file the program writes (the new content,
// a file written in place, the safety copy), as POSIX has them: -1 with errno
// set on failure. Tests put failing ones in.
struct FileSyscalls {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<ssize_t(int fd, const void* data, std::size_t n)> write;
    std::function<int(int fd)> sync; // fdatasync
    std::function<int(int fd)> close;
    std::function<int(int fromDir, const char* from, int toDir, const char* to, int flags)> linkat;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(int fd, uid_t owner, gid_t group)> fchown;
    std::function<int(int fd, const char* name, const void* value, std::size_t size, int flags)>
        fsetxattr;

    static FileSyscalls real();
};

// Writes all n bytes, going on after short writes and interruptions. Fails
// when the device takes no more (EIO for a write of nothing).
Status writeAll(const FileSyscalls& sys, int fd, const char* data, std::size_t n);

// One read, tried again when a signal cuts it short: the count read, 0 at
// the end of the file.
Result<std::size_t> readSome(int fd, char* into, std::size_t n);

// errno, or fallback where a failure left it 0.
int errnoOr(int fallback);
inline Failure errnoFailure(int fallback) {
    return {errnoOr(fallback)};
}

// fdatasync through sys; EINVAL, the file system has nothing to sync this
// way, counts as done.
Status syncData(const FileSyscalls& sys, int fd);

// Closes through sys with the result checked. The descriptor is gone
// afterwards whatever the result (as on Linux).
Status closeChecked(const FileSyscalls& sys, UniqueFd& fd);

// Makes a file's name in its folder last through a crash.
Status syncFolder(const std::string& folder);

// Six random letters and digits, for names no one else picked.
std::string uniqueSuffix();

// Splits a path at its last "/": the folder ("." for none, "/" for the root)
// and the name after it.
std::string folderOf(const std::string& path);
std::string baseNameOf(const std::string& path);

// Creates the folder and any missing parents, each private to the user.
// ENOTDIR when it is there but no folder.
Status makeFolders(const std::string& folder);

// The program's state folder for this user (core/statefolder.h), from the
// environment and the user database; empty when there is none.
std::string programStateFolder();

// Whether a folder may hold the program's state: the user's own, writable by
// nobody else (core/filerules.h). The path is followed if it is a link, so a
// link to someone else's folder is refused too. False when it is not there.
bool isPrivateFolder(const std::string& path);
bool isPrivateFolder(int folderFd);

} // namespace larnowe
