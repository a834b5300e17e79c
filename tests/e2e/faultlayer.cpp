// Preloaded into the real program (LD_PRELOAD) to play what root cannot see
// and to hold a save open long enough to be killed:
//
//   LARNOWE_FAULT_READONLY=DIR  no new file may be made in DIR (EACCES), as in a
//                               folder the user may not write; its files stay
//                               writable
//   LARNOWE_FAULT_SLOW=DIR      each write() to a file in DIR (named or
//                               unnamed) first waits LARNOWE_FAULT_SLOW_MS
//                               (default 300) milliseconds...
//   LARNOWE_FAULT_MARK=FILE     ...and once one has been made, FILE is created,
//                               so a test knows a save is under way

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// RTLD_NEXT searches the libraries loaded after this one, so it finds the C library's function. A
// plain call by name would land in the wrapper here and recurse.
template <class Fn> Fn next(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

// An unset variable and an empty one both give "", which the callers take as that fault being
// switched off.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Purely textual: "/tmp/a/f" gives "/tmp/a", and a bare name gives ".".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// An absolute path, as the program passes them; relative ones resolve here.
std::string absolute(int dirFd, const char* path) {
    if (path[0] == '/')
        return path;
    char base[4096] = {};
    if (dirFd == AT_FDCWD) {
        if (!::getcwd(base, sizeof base))
            return path;
    } else {
        // The link under /proc/self/fd names the folder that the descriptor has open, which is
        // what the relative path starts from.
        const std::string link = "/proc/self/fd/" + std::to_string(dirFd);
        // readlink writes no terminating zero; the zeroed buffer and the byte held back supply it.
        if (::readlink(link.c_str(), base, sizeof base - 1) < 0)
            return path;
    }
    return std::string(base) + '/' + path;
}

bool inReadOnly(const std::string& folder) {
    const std::string ro = env("LARNOWE_FAULT_READONLY");
    // The whole string must match, so a file directly in the folder is caught but one in a
    // subfolder is not: "/d/sub" is not "/d".
    return !ro.empty() && folder == ro;
}

// Whether a call that makes a file (or names one) must fail.
bool refused(int dirFd, const char* path, int flags) {
    // O_TMPFILE is several bits, one of them O_DIRECTORY, so the whole mask is compared; testing
    // for any bit would also catch a plain open of a folder. The path here is the folder itself,
    // hence no folderOf.
    if ((flags & O_TMPFILE) == O_TMPFILE)
        return inReadOnly(absolute(dirFd, path));
    if (!(flags & O_CREAT))
        return false;
    const std::string full = absolute(dirFd, path);
    struct stat st {};
    // A failing lstat means the name is still free, so the open would make a file. An existing
    // file passes, and so does a dangling link, because lstat does not follow it.
    return inReadOnly(folderOf(full)) && ::lstat(full.c_str(), &st) != 0;
}

// Runs before the real write. It waits first and creates the mark afterwards, so when the mark
// appears the data of this write has not yet been handed on.
void slowDown(int fd) {
    const std::string slow = env("LARNOWE_FAULT_SLOW");
    if (slow.empty())
        return;
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // The slash added to the folder keeps "/tmp/ab/f" from matching "/tmp/a". As a prefix test it
    // also takes in files in subfolders.
    if (::readlink(link.c_str(), target, sizeof target - 1) < 0 ||
        std::strncmp(target, (slow + '/').c_str(), slow.size() + 1) != 0)
        return;
    const std::string ms = env("LARNOWE_FAULT_SLOW_MS");
    ::usleep(useconds_t(ms.empty() ? 300 : std::atoi(ms.c_str())) * 1000);
    if (const std::string mark = env("LARNOWE_FAULT_MARK"); !mark.empty()) {
        using OpenFn = int (*)(const char*, int, ...);
        // Going straight to the real open keeps the mark clear of the read-only check.
        static const OpenFn realOpen = next<OpenFn>("open");
        // Without O_EXCL or O_TRUNC, later writes simply open the existing mark again.
        const int m = realOpen(mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (m >= 0)
            ::close(m);
    }
}

// The caller passes a mode only with these flags; reading a variadic argument that was not passed
// is undefined.
mode_t modeArg(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

} // namespace

extern "C" {

// Defines a wrapper and looks up the real function under the same name. The check comes first, so
// a refused call never reaches the real one. The lookup runs once, on the first call let through.
// The mode is passed on even when it is 0, since open ignores it unless a file is being made.
#define LARNOWE_OPEN(NAME)                                                                         \
    int NAME(const char* path, int flags, ...) {                                                   \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        const mode_t mode = modeArg(flags, args);                                                  \
        va_end(args);                                                                              \
        if (refused(AT_FDCWD, path, flags)) {                                                      \
            errno = EACCES;                                                                        \
            return -1;                                                                             \
        }                                                                                          \
        static const auto real = next<int (*)(const char*, int, ...)>(#NAME);                      \
        return real(path, flags, mode);                                                            \
    }
// The C library exports both names, and which one a program calls depends on how it was built for
// large files, so both are wrapped.
LARNOWE_OPEN(open)
LARNOWE_OPEN(open64)

#define LARNOWE_OPENAT(NAME)                                                                       \
    int NAME(int dirFd, const char* path, int flags, ...) {                                        \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        const mode_t mode = modeArg(flags, args);                                                  \
        va_end(args);                                                                              \
        if (refused(dirFd, path, flags)) {                                                         \
            errno = EACCES;                                                                        \
            return -1;                                                                             \
        }                                                                                          \
        static const auto real = next<int (*)(int, const char*, int, ...)>(#NAME);                 \
        return real(dirFd, path, flags, mode);                                                     \
    }
LARNOWE_OPENAT(openat)
LARNOWE_OPENAT(openat64)

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    // Linking gives a file a new name, for instance one opened with O_TMPFILE, so the folder of
    // the new name decides.
    if (inReadOnly(folderOf(absolute(toDir, to)))) {
        errno = EACCES;
        return -1;
    }
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return real(fromDir, from, toDir, to, flags);
}

// Only the target's folder is looked at, and whether the target exists is not asked: replacing a
// file is refused too, whereas opening that same file for writing is allowed.
int rename(const char* from, const char* to) {
    if (inReadOnly(folderOf(absolute(AT_FDCWD, to)))) {
        errno = EACCES;
        return -1;
    }
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

ssize_t write(int fd, const void* data, size_t n) {
    slowDown(fd);
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    return real(fd, data, n);
}

} // extern "C"
