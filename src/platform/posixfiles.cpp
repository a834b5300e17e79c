#include "platform/posixfiles.h"

#include "platform/atomicwriter.h"
#include "platform/inplacewriter.h"
#include "platform/linkresolution.h"

#include <QFile>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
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
// A file is replaced by a new one renamed over it (atomicwriter.h), or where
// that cannot be, written in place after a safety copy (inplacewriter.h).

namespace larnowe {

namespace {

// What opening something other than a regular file reports.
int notRegularError(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : S_ISLNK(mode) ? ELOOP : EINVAL;
}

// Opens an existing regular file for reading, at a path that holds no link.
// O_NONBLOCK keeps a named pipe from hanging the program in open(); anything
// but a regular file is refused.
Result<UniqueFd> openRegular(const char* native) {
    errno = 0;
    UniqueFd fd(::open(native, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (!fd)
        return errnoFailure(EIO);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return errnoFailure(EIO);
    if (!S_ISREG(st.st_mode))
        return Failure{notRegularError(st.st_mode)};
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

class PosixReadableFile final : public ReadableFile {
public:
    explicit PosixReadableFile(UniqueFd fd) : m_fd(std::move(fd)) {}

    long read(char* buf, std::size_t n) override {
        const Result<std::size_t> got = readSome(m_fd.get(), buf, n);
        if (!got) {
            m_error = got.error();
            return -1;
        }
        return long(*got);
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

// It owns a descriptor it closes when destroyed: a copy would close it twice.
static_assert(!std::is_copy_constructible_v<PosixReadableFile> &&
              !std::is_copy_assignable_v<PosixReadableFile>);
static_assert(std::is_nothrow_move_constructible_v<UniqueFd>);

} // namespace

PosixFileSystem::PosixFileSystem(FileSyscalls calls) : m_calls(std::move(calls)) {}

Result<std::unique_ptr<ReadableFile>> PosixFileSystem::openRead(const QString& path) {
    const Result<std::string> resolved = finalTarget(QFile::encodeName(path).toStdString());
    if (!resolved)
        return Failure{resolved.error()};
    Result<UniqueFd> fd = openRegular(resolved->c_str());
    if (!fd)
        return Failure{fd.error()};
    errno = 0;
    if (::flock(fd->get(), LOCK_SH | LOCK_NB) != 0)
        return errnoFailure(EWOULDBLOCK);
    return std::unique_ptr<ReadableFile>(std::make_unique<PosixReadableFile>(std::move(*fd)));
}

Result<std::unique_ptr<WritableFile>> PosixFileSystem::openWrite(const QString& path) {
    const Result<std::string> resolved = finalTarget(QFile::encodeName(path).toStdString());
    if (!resolved)
        return Failure{resolved.error()};
    const std::string& target = *resolved;
    // A file that does not exist yet has nobody to exclude; a path that is no
    // regular file (a folder, a pipe, a device) is not written at all.
    struct stat st {};
    const bool exists = ::lstat(target.c_str(), &st) == 0;
    UniqueFd lock;
    if (exists) {
        if (!S_ISREG(st.st_mode))
            return Failure{notRegularError(st.st_mode)};
        // A read-only file is not replaced, though its folder would allow it.
        errno = 0;
        if (::access(target.c_str(), W_OK) != 0)
            return errnoFailure(EACCES);
        // An unreadable file is written unlocked.
        if (Result<UniqueFd> held = openRegular(target.c_str()))
            lock = std::move(*held);
        errno = 0;
        if (lock && ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
            return errnoFailure(EWOULDBLOCK);
        // A new file would leave the other names showing the old recipe.
        if (st.st_nlink > 1)
            return openInPlace(m_calls, target, std::move(lock));
    }
    Result<NewContent> content = createNewContent(m_calls, target, exists ? 0600 : 0666);
    if (!content) {
        if (exists && content.error() == EACCES)
            return openInPlace(m_calls, target, std::move(lock));
        return Failure{content.error()};
    }
    const auto atomic = [&] {
        return atomicWriter(m_calls, target, std::move(*content), std::move(lock));
    };
    if (!exists)
        return atomic();
    // A file that would change hands, or lose anything else a reader sees,
    // is written in place instead, so it stays as it was but for its bytes.
    if (!carryOver(m_calls, content->fd.get(), OldFile{st, lock.get(), target})) {
        content->discard();
        return openInPlace(m_calls, target, std::move(lock));
    }
    return atomic();
}

InterruptedSaves PosixFileSystem::repairInterruptedSaves() {
    return larnowe::repairInterruptedSaves(m_calls);
}

} // namespace larnowe
