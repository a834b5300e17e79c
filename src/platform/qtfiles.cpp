#include "platform/qtfiles.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace larnowe {

namespace {

int errnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// Sharing rules between programs are advisory flock locks: readers share,
// writers exclude, and nobody waits.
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
        const off_t here = ::lseek(m_fd, 0, SEEK_CUR);
        const off_t end = ::lseek(m_fd, 0, SEEK_END);
        ::lseek(m_fd, here, SEEK_SET);
        return here < 0 || end < here ? -1 : std::int64_t(end - here);
    }

private:
    int m_fd;
    int m_error = 0;
};

// New content goes to a temporary file beside the target and replaces it only
// on commit, so a failed save never shortens the file on disk. While it is
// written, the file at the path is held with an exclusive lock: readers of the
// old file see it as busy until the new one is in place.
class SaveFileWriter final : public WritableFile {
public:
    SaveFileWriter(const QString& path, int lockFd) : m_file(path), m_lockFd(lockFd) {}
    ~SaveFileWriter() override {
        if (m_file.isOpen())
            m_file.cancelWriting();
        if (m_lockFd >= 0)
            ::close(m_lockFd);
    }

    bool open() {
        m_file.setDirectWriteFallback(true);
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

private:
    QSaveFile m_file;
    int m_lockFd;
    int m_error = 0;
};

} // namespace

std::unique_ptr<ReadableFile> QtFileSystem::openRead(const QString& path, int& error) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errnoOr(EIO);
        return nullptr;
    }
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        error = errnoOr(EWOULDBLOCK);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixReadableFile>(fd);
}

std::unique_ptr<WritableFile> QtFileSystem::openWrite(const QString& path, int& error) {
    const QByteArray native = QFile::encodeName(path);
    int lockFd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        error = errnoOr(EWOULDBLOCK);
        ::close(lockFd);
        return nullptr;
    }
    auto writer = std::make_unique<SaveFileWriter>(path, lockFd);
    if (!writer->open()) {
        error = writer->lastError();
        return nullptr;
    }
    return writer;
}

} // namespace larnowe
