#pragma once

#include "platform/files.h"
#include "platform/posixfiles.h"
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

// The new file gets the old one's owner and group. False where that is not
// allowed: root may give any file away, a user only keep a group they are in.
bool keepOwner(const FileSyscalls& sys, int fd, const struct stat& old);

// The usual case: the new content goes to a new file in the target's folder
// and is renamed over it on commit, so a failed save never touches the file
// on disk. The new file takes the old one's permission bits, owner and group
// (hard links to the old file keep the old content).
std::unique_ptr<WritableFile> atomicWriter(FileSyscalls sys, std::string target, NewContent content,
                                           UniqueFd lock);

} // namespace larnowe
