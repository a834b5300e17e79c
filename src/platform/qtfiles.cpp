#include "platform/qtfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Sharing rules between programs are advisory flock locks: readers share,
// writers exclude, and nobody waits. A writer locks the file that is at the
// path while it writes; once the new content is renamed into place, readers
// that open the path get the new file, whole.

namespace larnowe {

namespace {

int errnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

class PosixReadableFile final : public ReadableFile {
public:
    explicit PosixReadableFile(int fd) : m_fd(fd) {}
    ~PosixReadableFile() override { ::close(m_fd); }

    long read(char* buf, std::size_t n) override {
        for (;;) {
            const ssize_t got = ::read(m_fd, buf, n);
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
        const off_t here = ::lseek(m_fd, 0, SEEK_CUR);
        if (here < 0 || ::fstat(m_fd, &st) != 0 || st.st_size < here)
            return -1;
        return std::int64_t(st.st_size - here);
    }

private:
    int m_fd;
    int m_error = 0;
};

// Holds the exclusive lock on the file being replaced until the writer is gone.
class WriteLock final {
public:
    explicit WriteLock(int fd = -1) : m_fd(fd) {}
    ~WriteLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    void hold(int fd) { m_fd = fd; }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    int m_fd;
};

// The usual case: new content goes to a temporary file beside the target and
// replaces it on commit (QSaveFile keeps the permission bits and follows a
// symlink to its target), so a failed save never touches the file on disk.
class AtomicWriter final : public WritableFile {
public:
    explicit AtomicWriter(const QString& path) : m_file(path) {}
    ~AtomicWriter() override {
        if (m_file.isOpen())
            m_file.cancelWriting();
    }

    bool open() {
        m_file.setDirectWriteFallback(false);
        errno = 0;
        if (!m_file.open(QIODevice::WriteOnly)) {
            m_error = errnoOr(EACCES);
            return false;
        }
        return true;
    }

    bool write(const char* data, std::size_t n) override {
        if (m_error)
            return false;
        while (n > 0) {
            errno = 0;
            const qint64 put = m_file.write(data, qint64(n));
            if (put <= 0) {
                m_error = errnoOr(EIO);
                return false;
            }
            data += put;
            n -= std::size_t(put);
        }
        return true;
    }

    bool commit() override {
        if (m_error) {
            m_file.cancelWriting();
            return false;
        }
        errno = 0;
        if (!m_file.flush() || !m_file.commit()) {
            m_error = errnoOr(EIO);
            return false;
        }
        return true;
    }

    int lastError() const override { return m_error; }
    void holdLock(int fd) { m_lock.hold(fd); }

private:
    WriteLock m_lock;
    QSaveFile m_file;
    int m_error = 0;
};

bool writeAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t put = ::write(fd, data, n);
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

// A folder we may not create files in, holding a file we may write: the only
// way is to write the file in place. The old content is kept in memory and put
// back when the write fails or is abandoned, so the file is whole afterwards
// as far as the device still lets us write.
class InPlaceWriter final : public WritableFile {
public:
    InPlaceWriter(int fd, std::string old, int lockFd)
        : m_lock(lockFd), m_fd(fd), m_old(std::move(old)) {}
    ~InPlaceWriter() override {
        if (m_fd < 0)
            return;
        if (!m_committed && ::ftruncate(m_fd, 0) == 0 && ::lseek(m_fd, 0, SEEK_SET) == 0 &&
            writeAll(m_fd, m_old.data(), m_old.size()))
            ::fsync(m_fd);
        ::close(m_fd);
    }

    bool write(const char* data, std::size_t n) override {
        if (m_error)
            return false;
        if (!writeAll(m_fd, data, n)) {
            m_error = errnoOr(EIO);
            return false;
        }
        return true;
    }

    bool commit() override {
        if (m_error)
            return false;
        if (::fsync(m_fd) != 0 && errno != EINVAL) {
            m_error = errnoOr(EIO);
            return false;
        }
        m_committed = true;
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) {
            m_error = errnoOr(EIO);
            return false;
        }
        return true;
    }

    int lastError() const override { return m_error; }

private:
    WriteLock m_lock;
    int m_fd;
    std::string m_old;
    int m_error = 0;
    bool m_committed = false;
};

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

std::unique_ptr<WritableFile> openInPlace(const QString& path, int lockFd, int& error) {
    // The symlink's target is the file to write, and its folder the one that counts.
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return nullptr;
    const QByteArray native = QFile::encodeName(target);
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    if (::access(folder.constData(), W_OK) == 0 || ::access(native.constData(), W_OK) != 0)
        return nullptr;
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = errnoOr(EACCES);
        return nullptr;
    }
    std::string old;
    if (!readAll(fd, old) || ::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        error = errnoOr(EIO);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<InPlaceWriter>(fd, std::move(old), lockFd);
}

// What opening something other than a regular file reports.
int notRegularError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EINVAL; }

// Opens an existing regular file for reading. O_NONBLOCK keeps a named pipe
// from hanging the program in open(); anything but a regular file is refused.
int openRegular(const QString& path, int& error) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errnoOr(EIO);
        return -1;
    }
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        error = statted ? notRegularError(st.st_mode) : errnoOr(EIO);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

std::unique_ptr<ReadableFile> QtFileSystem::openRead(const QString& path, int& error) {
    const int fd = openRegular(path, error);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        error = errnoOr(EWOULDBLOCK);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixReadableFile>(fd);
}

std::unique_ptr<WritableFile> QtFileSystem::openWrite(const QString& path, int& error) {
    const QByteArray native = QFile::encodeName(path);
    // A file that does not exist yet has nobody to exclude; a path that is no
    // regular file (a folder, a pipe, a device) is not written at all.
    int lockFd = -1;
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            error = notRegularError(st.st_mode);
            return nullptr;
        }
        int ignored = 0;
        lockFd = openRegular(path, ignored); // an unreadable file is written unlocked
    }
    if (lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        error = errnoOr(EWOULDBLOCK);
        ::close(lockFd);
        return nullptr;
    }
    auto atomic = std::make_unique<AtomicWriter>(path);
    if (atomic->open()) {
        atomic->holdLock(lockFd);
        return atomic;
    }
    error = atomic->lastError();
    atomic.reset();
    if (lockFd >= 0) {
        if (auto inPlace = openInPlace(path, lockFd, error))
            return inPlace;
        ::close(lockFd);
    }
    return nullptr;
}

} // namespace larnowe
