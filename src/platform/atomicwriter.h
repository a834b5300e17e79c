#pragma once

#include "platform/fileio.h"
#include "platform/files.h"
#include "platform/uniquefd.h"

#include <memory>
#include <string>
#include <sys/stat.h>

namespace larnowe {

// The new content of a file being replaced: an unnamed file in its folder
// (O_TMPFILE), named only just before it is renamed over the old one, so a
// write cut off by a kill leaves nothing behind. Where the file system has
// no unnamed files, a named one beside the target from the start.
struct NewContent final {
    UniqueFd fd;
    UniqueFd handle; // the unnamed file, reachable under /proc after fd is closed
    std::string temp;

    void discard() {
        fd.reset();
        handle.reset();
        if (!temp.empty())
            ::unlink(temp.c_str());
        temp.clear();
    }
};

// Fails with EACCES where the folder takes no new files.
Result<NewContent> createNewContent(const FileSyscalls& sys, const std::string& target,
                                    mode_t mode);

// The file being replaced: as lstat found it, open for reading where it
// could be (else fd is -1), and at a path that holds no link.
struct OldFile final {
    const struct stat& st;
    int fd;
    const std::string& path;
};

// Gives the new file all of the old one a reader sees besides its bytes:
// owner and group, mode bits, the access ACL as it is (not a mode derived
// from it) and the extended attributes the process can read. False where
// any of it cannot be carried over: root may give any file away, a user only
// keep a group they are in; a file system may take no attributes, a label
// may be one the process may not set.
bool carryOver(const FileSyscalls& sys, int fd, const OldFile& old);

// The usual case: the new content goes to a new file in the target's folder
// and is renamed over it on commit, so a failed save never touches the file
// on disk. The new file has been given what carryOver() gives it.
std::unique_ptr<WritableFile> atomicWriter(FileSyscalls sys, std::string target, NewContent content,
                                           UniqueFd lock);

} // namespace larnowe
