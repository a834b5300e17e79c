/*
 * Does the low-level file work for the writers: writing, syncing and closing go through the
 * caller's FileSyscalls, while reading and folder work call the system directly. AtomicWriter uses
 * writeAll(), then syncData(), closeChecked() and, after its rename, syncFolder(). Calls that
 * report a failure clear errno first, so that errnoFailure() passes on this call's error, or the
 * fallback, and no stale one.
 */
#include "platform/fileio.h"

#include "core/filerules.h"
#include "core/statefolder.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace larnowe {

FileSyscalls FileSyscalls::real() {
    FileSyscalls c;
    c.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    c.write = [](int fd, const void* data, std::size_t n) { return ::write(fd, data, n); };
    c.sync = [](int fd) { return ::fdatasync(fd); };
    c.close = [](int fd) { return ::close(fd); };
    c.linkat = [](int fromDir, const char* from, int toDir, const char* to, int flags) {
        return ::linkat(fromDir, from, toDir, to, flags);
    };
    c.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    c.fchown = [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); };
    c.fsetxattr = [](int fd, const char* name, const void* value, std::size_t size, int flags) {
        return ::fsetxattr(fd, name, value, size, flags);
    };
    return c;
}

Status syncFolder(const std::string& folder) {
    errno = 0;
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // EINVAL means the file system cannot sync a folder, which is no failure here.
    if (!dir || (::fsync(dir.get()) != 0 && errno != EINVAL))
        return errnoFailure(EIO);
    return {};
}

std::string uniqueSuffix() {
    // The process ID fills the upper 32 bits of the seed, so processes with different IDs start
    // differently even if random_device gave both the same number. Names can still collide, hence
    // the retries on EEXIST in the callers.
    static std::mt19937_64 engine{std::random_device{}() ^ (std::uint64_t(::getpid()) << 32)};
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string s(6, 'x');
    for (char& c : s)
        c = kChars[engine() % (sizeof kChars - 1)];
    return s;
}

std::string programStateFolder() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    const char* homeVar = std::getenv("HOME");
    std::string home = homeVar ? homeVar : "";
    // An empty HOME counts as unset, and the user database is asked instead.
    if (home.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            home = pw->pw_dir;
    return stateFolder(xdg ? xdg : "", home);
}

bool isPrivateFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 &&
           isPrivateFolder(S_ISDIR(st.st_mode), st.st_mode, st.st_uid, ::geteuid());
}

// Judges the folder already open, so replacing what is at its path cannot change the answer.
bool isPrivateFolder(int folderFd) {
    struct stat st {};
    return ::fstat(folderFd, &st) == 0 &&
           isPrivateFolder(S_ISDIR(st.st_mode), st.st_mode, st.st_uid, ::geteuid());
}

Status writeAll(const FileSyscalls& sys, int fd, const char* data, std::size_t n) {
    while (n > 0) {
        errno = 0;
        const ssize_t put = sys.write(fd, data, n);
        if (put < 0 && errno == EINTR)
            continue;
        // A write that takes nothing ends the loop as an error, since going on might never finish.
        if (put == 0)
            errno = EIO;
        if (put <= 0)
            return errnoFailure(EIO);
        // After a short write only the rest is sent: with 10 bytes asked and 4 taken, data moves
        // on by 4 and 6 remain.
        data += put;
        n -= std::size_t(put);
    }
    return {};
}

int errnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

Status syncData(const FileSyscalls& sys, int fd) {
    errno = 0;
    if (sys.sync(fd) == 0 || errno == EINVAL)
        return {};
    return errnoFailure(EIO);
}

Status closeChecked(const FileSyscalls& sys, UniqueFd& fd) {
    Q_ASSERT(fd);
    errno = 0;
    // Ownership is released before the close, so a failed one is not repeated on a number that may
    // by then belong to another file.
    if (sys.close(fd.release()) == 0)
        return {};
    return errnoFailure(EIO);
}

Result<std::size_t> readSome(int fd, char* into, std::size_t n) {
    for (;;) {
        errno = 0;
        const ssize_t got = ::read(fd, into, n);
        if (got >= 0)
            return std::size_t(got);
        if (errno != EINTR)
            return errnoFailure(EIO);
    }
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Status makeFolders(const std::string& folder) {
    // The search starts at 1 to skip a leading slash: "/a/b" makes "/a", then, with no slash left,
    // the whole path.
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        errno = 0;
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errnoFailure(EACCES);
        if (end == std::string::npos)
            break;
    }
    // EEXIST above may also stand for a plain file at the path, so what is there is checked.
    struct stat st {};
    errno = 0;
    if (::stat(folder.c_str(), &st) != 0)
        return errnoFailure(EACCES);
    if (!S_ISDIR(st.st_mode))
        return Failure{ENOTDIR};
    return {};
}

} // namespace larnowe
