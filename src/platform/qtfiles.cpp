#include "platform/qtfiles.h"

#include "core/statefolder.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <utility>

// Sharing rules between programs are advisory flock locks: readers share,
// writers exclude, and nobody waits. A writer locks the file that is at the
// path while it writes; once the new content is renamed into place, readers
// that open the path get the new file, whole.
//
// Every write is synced and closed with both results checked before the new
// content counts as saved: QSaveFile ignores a failed sync and a failed close,
// so the new content is put in place here by hand.

namespace larnowe {

FileSyscalls FileSyscalls::real() {
    FileSyscalls c;
    c.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    c.write = [](int fd, const void* data, std::size_t n) { return ::write(fd, data, n); };
    c.sync = [](int fd) { return ::fdatasync(fd); };
    c.close = [](int fd) { return ::close(fd); };
    return c;
}

namespace {

int errnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

// Owns a descriptor and closes it, unchecked, when dropped: for reading, for
// locks, and for writes being given up. A write that is kept is closed with
// closeChecked() instead.
class UniqueFd final {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    void reset() {
        if (m_fd >= 0)
            ::close(release());
    }

private:
    int m_fd = -1;
};

// EINVAL: the file system has nothing to sync this way.
bool syncData(const FileSyscalls& sys, int fd) {
    errno = 0;
    return sys.sync(fd) == 0 || errno == EINVAL;
}

// The descriptor is gone afterwards whatever the result (as on Linux).
bool closeChecked(const FileSyscalls& sys, UniqueFd& fd) {
    errno = 0;
    return sys.close(fd.release()) == 0;
}

// Makes a file's name in its folder last through a crash.
bool syncFolder(const std::string& folder) {
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return false;
    return ::fsync(dir.get()) == 0 || errno == EINVAL;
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

std::string uniqueSuffix() {
    static std::mt19937_64 engine{std::random_device{}() ^ (std::uint64_t(::getpid()) << 32)};
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string s(6, 'x');
    for (char& c : s)
        c = kChars[engine() % (sizeof kChars - 1)];
    return s;
}

// Creates a new file named stem + six random characters.
UniqueFd createUnique(const FileSyscalls& sys, const std::string& stem, mode_t mode,
                      std::string& path, int& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = stem + uniqueSuffix();
        errno = 0;
        const int fd = sys.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return UniqueFd(fd);
        if (errno != EEXIST) {
            error = errnoOr(EIO);
            return {};
        }
    }
    error = EEXIST;
    return {};
}

// The usual case: the new content goes to a hidden file beside the target and
// is renamed over it on commit, so a failed save never touches the file on
// disk. The new file takes the old one's permission bits (not its owner, and
// hard links to the old file keep the old content).
class AtomicWriter final : public WritableFile {
public:
    AtomicWriter(FileSyscalls sys, std::string target, std::string temp, UniqueFd fd, UniqueFd lock)
        : m_sys(std::move(sys)), m_target(std::move(target)), m_temp(std::move(temp)),
          m_fd(std::move(fd)), m_lock(std::move(lock)) {}
    ~AtomicWriter() override { cancel(); }

    bool write(const char* data, std::size_t n) override {
        if (m_error || m_done)
            return false;
        if (!writeAll(m_sys, m_fd.get(), data, n)) {
            m_error = errnoOr(EIO);
            return false;
        }
        return true;
    }

    bool commit() override {
        if (m_error || m_done) {
            cancel();
            return false;
        }
        if (!syncData(m_sys, m_fd.get()) || !closeChecked(m_sys, m_fd) ||
            ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
            m_error = errnoOr(EIO);
            cancel();
            return false;
        }
        m_done = true;
        // Only makes the rename last sooner: unsynced, a crash leaves the path
        // holding the old file or the new one, both whole.
        syncFolder(folderOf(m_target));
        return true;
    }

    void cancel() override {
        if (m_done)
            return;
        m_done = true;
        m_fd.reset();
        ::unlink(m_temp.c_str());
    }

    int lastError() const override { return m_error; }

private:
    FileSyscalls m_sys;
    std::string m_target;
    std::string m_temp;
    UniqueFd m_fd;
    UniqueFd m_lock; // on the file being replaced, until the writer is gone
    int m_error = 0;
    bool m_done = false;
};

// A safety copy's name tells which file it is a copy of: the full path with
// "%" for "/", cut at the front where it would make too long a name.
std::string copyNameFor(const std::string& target) {
    std::string name = target;
    for (char& c : name)
        if (c == '/')
            c = '%';
    constexpr std::size_t kMax = 240; // room for "~" and the suffix under NAME_MAX
    if (name.size() > kMax) {
        std::size_t from = name.size() - kMax;
        const std::size_t folder = name.find('%', from);
        if (folder != std::string::npos && folder + 1 < name.size())
            from = folder;
        while (from < name.size() && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80)
            ++from; // never start inside a UTF-8 character
        name.erase(0, from);
    }
    return name;
}

} // namespace

std::string programStateFolder() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    const char* homeVar = std::getenv("HOME");
    std::string home = homeVar ? homeVar : "";
    if (home.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            home = pw->pw_dir;
    return stateFolder(xdg ? xdg : "", home);
}

namespace {

// Creates the folder and any missing parents, each private to the user.
bool makeFolders(const std::string& folder) {
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (end == std::string::npos)
            break;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// Writes the old content to a new file in the state folder and makes it last
// through a crash. Returns its path, or empty (with error) when it could not.
std::string keepSafetyCopy(const FileSyscalls& sys, const std::string& target,
                           const std::string& old, int& error) {
    const std::string folder = programStateFolder();
    if (folder.empty()) {
        error = ENOENT;
        return {};
    }
    errno = 0;
    if (!makeFolders(folder)) {
        error = errnoOr(EACCES);
        return {};
    }
    std::string path;
    UniqueFd fd = createUnique(sys, folder + '/' + copyNameFor(target) + '~', 0600, path, error);
    if (!fd)
        return {};
    if (!writeAll(sys, fd.get(), old.data(), old.size()) || !syncData(sys, fd.get()) ||
        !closeChecked(sys, fd) || !syncFolder(folder)) {
        error = errnoOr(EIO);
        fd.reset();
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

bool readAll(int fd, std::string& out) {
    char buf[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        out.append(buf, std::size_t(got));
    }
}

// A folder that takes no new files, holding a file we may write: the only
// way is to write the file in place. A copy of the old content is put in the
// state folder first, so a crash or a failure that cannot be undone still
// leaves it somewhere; a failed or abandoned write puts the old content back,
// and once the file is whole again (old or new) the copy goes.
class InPlaceWriter final : public WritableFile {
public:
    InPlaceWriter(FileSyscalls sys, std::string target, UniqueFd fd, std::string old,
                  std::string copy, UniqueFd lock)
        : m_sys(std::move(sys)), m_target(std::move(target)), m_fd(std::move(fd)),
          m_old(std::move(old)), m_copy(std::move(copy)), m_lock(std::move(lock)) {}
    ~InPlaceWriter() override { cancel(); }

    bool write(const char* data, std::size_t n) override {
        if (m_error || m_done)
            return false;
        if (!writeAll(m_sys, m_fd.get(), data, n)) {
            m_error = errnoOr(EIO);
            return false;
        }
        return true;
    }

    bool commit() override {
        if (m_error || m_done) {
            cancel();
            return false;
        }
        if (!syncData(m_sys, m_fd.get()) || !closeChecked(m_sys, m_fd)) {
            m_error = errnoOr(EIO);
            cancel();
            return false;
        }
        m_done = true;
        ::unlink(m_copy.c_str());
        return true;
    }

    void cancel() override {
        if (m_done)
            return;
        m_done = true;
        if (putBack())
            ::unlink(m_copy.c_str());
        else
            m_kept = true;
    }

    int lastError() const override { return m_error; }
    QString keptCopy() const override {
        return m_kept ? QFile::decodeName(m_copy.c_str()) : QString();
    }

private:
    bool putBack() {
        UniqueFd fd = std::move(m_fd);
        if (!fd) // closed already: the close was what failed
            fd = UniqueFd(m_sys.open(m_target.c_str(), O_WRONLY | O_CLOEXEC, 0));
        return fd && ::ftruncate(fd.get(), 0) == 0 && ::lseek(fd.get(), 0, SEEK_SET) == 0 &&
               writeAll(m_sys, fd.get(), m_old.data(), m_old.size()) && syncData(m_sys, fd.get()) &&
               closeChecked(m_sys, fd);
    }

    FileSyscalls m_sys;
    std::string m_target;
    UniqueFd m_fd;
    std::string m_old;
    std::string m_copy;
    UniqueFd m_lock;
    int m_error = 0;
    bool m_done = false;
    bool m_kept = false;
};

std::unique_ptr<WritableFile> openInPlace(const FileSyscalls& sys, const std::string& target,
                                          UniqueFd lock, int& error) {
    errno = 0;
    UniqueFd fd(sys.open(target.c_str(), O_RDWR | O_CLOEXEC, 0));
    if (!fd) {
        error = errnoOr(EACCES);
        return nullptr;
    }
    std::string old;
    if (!readAll(fd.get(), old)) {
        error = errnoOr(EIO);
        return nullptr;
    }
    // No copy, no writing in place: the save fails as for any unwritable file.
    std::string copy = keepSafetyCopy(sys, target, old, error);
    if (copy.empty())
        return nullptr;
    if (::ftruncate(fd.get(), 0) != 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0) {
        error = errnoOr(EIO);
        ::unlink(copy.c_str());
        return nullptr;
    }
    return std::make_unique<InPlaceWriter>(sys, target, std::move(fd), std::move(old),
                                           std::move(copy), std::move(lock));
}

// What opening something other than a regular file reports.
int notRegularError(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

// Opens an existing regular file for reading. O_NONBLOCK keeps a named pipe
// from hanging the program in open(); anything but a regular file is refused.
UniqueFd openRegular(const char* native, int& error) {
    UniqueFd fd(::open(native, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        error = errnoOr(EIO);
        return {};
    }
    struct stat st {};
    const bool statted = ::fstat(fd.get(), &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        error = statted ? notRegularError(st.st_mode) : errnoOr(EIO);
        return {};
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

class PosixReadableFile final : public ReadableFile {
public:
    explicit PosixReadableFile(UniqueFd fd) : m_fd(std::move(fd)) {}

    long read(char* buf, std::size_t n) override {
        for (;;) {
            const ssize_t got = ::read(m_fd.get(), buf, n);
            if (got >= 0)
                return long(got);
            if (errno == EINTR)
                continue;
            m_error = errnoOr(EIO);
            return -1;
        }
    }
    int lastError() const override { return m_error; }
    std::int64_t sizeHint() const override {
        struct stat st {};
        const off_t here = ::lseek(m_fd.get(), 0, SEEK_CUR);
        if (here < 0 || ::fstat(m_fd.get(), &st) != 0 || st.st_size < here)
            return -1;
        return std::int64_t(st.st_size - here);
    }

private:
    UniqueFd m_fd;
    int m_error = 0;
};

// Each owns descriptors it closes when destroyed: a copy would close them twice.
static_assert(!std::is_copy_constructible_v<PosixReadableFile> &&
              !std::is_copy_assignable_v<PosixReadableFile>);
static_assert(!std::is_copy_constructible_v<AtomicWriter> &&
              !std::is_copy_assignable_v<AtomicWriter>);
static_assert(!std::is_copy_constructible_v<InPlaceWriter> &&
              !std::is_copy_assignable_v<InPlaceWriter>);
static_assert(std::is_nothrow_move_constructible_v<UniqueFd>);

// The path a write replaces: symlinks are followed to their target, which
// need not exist yet. Empty for a loop of links.
QString finalTarget(const QString& path) {
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? QString() : info.absoluteFilePath();
}

// Hidden beside the target; the name is cut to stay under NAME_MAX.
std::string tempStem(const std::string& target) {
    return folderOf(target) + "/." + baseNameOf(target).substr(0, 200) + '.';
}

} // namespace

QtFileSystem::QtFileSystem(FileSyscalls calls) : m_calls(std::move(calls)) {}

std::unique_ptr<ReadableFile> QtFileSystem::openRead(const QString& path, int& error) {
    UniqueFd fd = openRegular(QFile::encodeName(path).constData(), error);
    if (!fd)
        return nullptr;
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0) {
        error = errnoOr(EWOULDBLOCK);
        return nullptr;
    }
    return std::make_unique<PosixReadableFile>(std::move(fd));
}

std::unique_ptr<WritableFile> QtFileSystem::openWrite(const QString& path, int& error) {
    const QString resolved = finalTarget(path);
    if (resolved.isEmpty()) {
        error = ELOOP;
        return nullptr;
    }
    const std::string target = QFile::encodeName(resolved).toStdString();
    // A file that does not exist yet has nobody to exclude; a path that is no
    // regular file (a folder, a pipe, a device) is not written at all.
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    UniqueFd lock;
    if (exists) {
        if (!S_ISREG(st.st_mode)) {
            error = notRegularError(st.st_mode);
            return nullptr;
        }
        // A read-only file is not replaced, though its folder would allow it.
        errno = 0;
        if (::access(target.c_str(), W_OK) != 0) {
            error = errnoOr(EACCES);
            return nullptr;
        }
        int ignored = 0;
        lock = openRegular(target.c_str(), ignored); // an unreadable file is written unlocked
        if (lock && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
            error = errnoOr(EWOULDBLOCK);
            return nullptr;
        }
    }
    std::string temp;
    UniqueFd fd = createUnique(m_calls, tempStem(target), exists ? 0600 : 0666, temp, error);
    if (fd) {
        if (exists && ::fchmod(fd.get(), st.st_mode & 07777) != 0) {
            error = errnoOr(EPERM);
            fd.reset();
            ::unlink(temp.c_str());
            return nullptr;
        }
        return std::make_unique<AtomicWriter>(m_calls, target, temp, std::move(fd),
                                              std::move(lock));
    }
    if (exists && error == EACCES)
        return openInPlace(m_calls, target, std::move(lock), error);
    return nullptr;
}

bool writeAll(const FileSyscalls& sys, int fd, const char* data, std::size_t n) {
    while (n > 0) {
        errno = 0;
        const ssize_t put = sys.write(fd, data, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        data += put;
        n -= std::size_t(put);
    }
    return true;
}

} // namespace larnowe
