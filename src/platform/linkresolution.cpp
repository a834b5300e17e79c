/*
 * Walks a path name by name, with the part already resolved in done and the text still to walk in
 * rest. A link is not stepped into: its target is put in front of rest and the walk starts over on
 * that, so links within targets meet the same checks and share one count.
 */
#include "platform/linkresolution.h"

#include "core/filerules.h"
#include "platform/fileio.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace larnowe {

Result<std::string> finalTarget(const std::string& path) {
    if (path.empty())
        return Failure{ENOENT};
    std::string done; // the resolved part; empty for the root
    if (path.front() != '/') {
        char cwd[PATH_MAX];
        errno = 0;
        if (!::getcwd(cwd, sizeof cwd))
            return errnoFailure(ENOENT);
        done = cwd;
        if (done == "/")
            done.clear();
    }
    std::string rest = path;
    std::size_t pos = 0;
    int links = 0;
    while (pos < rest.size()) {
        if (rest[pos] == '/') {
            ++pos;
            continue;
        }
        const std::size_t end = std::min(rest.find('/', pos), rest.size());
        const std::string part = rest.substr(pos, end - pos);
        pos = end;
        // Trailing slashes are ignored, so a link's last name still counts as last after the slash
        // added behind its target.
        const bool last = rest.find_first_not_of('/', pos) == std::string::npos;
        if (part == ".")
            continue;
        if (part == "..") {
            // "/a/b" becomes "/a"; at the root, where done is empty, nothing is erased and ".."
            // stays there.
            done.erase(std::min(done.rfind('/'), done.size()));
            continue;
        }
        std::string next = done;
        next.append(1, '/').append(part);
        struct stat st {};
        errno = 0;
        if (::lstat(next.c_str(), &st) != 0) {
            if (errno == ENOENT && last) {
                done = next; // the file to be made
                break;
            }
            return errnoFailure(ENOENT);
        }
        if (S_ISLNK(st.st_mode)) {
            struct stat folder {};
            if (++links > 40)
                return Failure{ELOOP};
            errno = 0;
            if (::stat(done.empty() ? "/" : done.c_str(), &folder) != 0)
                return errnoFailure(EACCES);
            if (!mayFollowLink(folder.st_mode, folder.st_uid, st.st_uid, ::geteuid()))
                return Failure{EACCES};
            char target[PATH_MAX];
            errno = 0;
            const ssize_t n = ::readlink(next.c_str(), target, sizeof target);
            if (n < 0)
                return errnoFailure(EIO);
            // readlink cuts a long target without an error, so a full buffer counts as too long.
            if (std::size_t(n) >= sizeof target)
                return Failure{ENAMETOOLONG};
            // done still names the link's folder, where a relative target starts: in /a/l/x with l
            // pointing to ../b, done is "/a", rest becomes "../b//x" and the result is /b/x.
            rest = std::string(target, std::size_t(n)) + '/' + rest.substr(pos);
            pos = 0;
            if (target[0] == '/')
                done.clear();
            continue;
        }
        if (!last && !S_ISDIR(st.st_mode))
            return Failure{ENOTDIR};
        done = next;
    }
    return done.empty() ? std::string("/") : done;
}

} // namespace larnowe
