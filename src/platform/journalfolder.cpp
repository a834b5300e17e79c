#include "platform/journalfolder.h"

#include "core/filerules.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace larnowe {

namespace {

// pid and 64 random bits: unique among the runs that share the folder, and
// a new pid that happens to match a dead run's still differs.
std::string newSessionId() {
    std::random_device random;
    const std::uint64_t bits = (std::uint64_t(random()) << 32) ^ random();
    char text[17];
    for (int i = 15; i >= 0; --i)
        text[15 - i] = "0123456789abcdef"[(bits >> (4 * i)) & 0xF];
    text[16] = '\0';
    return std::to_string(::getpid()) + '-' + text;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name in the folder is still the file behind fd.
bool nameIsFile(int dir, const std::string& name, int fd) {
    struct stat byName {};
    struct stat byFd {};
    return ::fstatat(dir, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &byFd) == 0 && sameFile(byName, byFd);
}

// Opens and locks a session's lock file, creating it when it is gone. None when
// the lock is held elsewhere, or the file is not the user's own regular file.
UniqueFd takeLock(int dir, const std::string& name) {
    // A run that is just starting may create the file while another removes a
    // dead run's lock of the same name; the loser of that race tries again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        UniqueFd fd(::openat(dir, name.c_str(),
                             O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (!fd)
            return {};
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            return {};
        if (nameIsFile(dir, name, fd.get()))
            return fd;
    }
    return {};
}

// Removes a lock file while still holding it, so nobody takes the old file
// for a lock in force, then lets it go.
void dropLock(int dir, const std::string& name, int fd) {
    if (nameIsFile(dir, name, fd))
        ::unlinkat(dir, name.c_str(), 0);
    ::close(fd);
}

// An entry's file, open for reading, when it is a plain file of the user's
// own that nobody else may write and not too big to read; none for anything
// else. Never blocks: a FIFO opens at once with O_NONBLOCK and is then
// refused.
UniqueFd openEntryFile(int dir, const std::string& name, struct stat& st) {
    UniqueFd fd(
        ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && st.st_size >= 0 &&
        std::uint64_t(st.st_size) <= JournalFolder::kMaxEntryBytes)
        return fd;
    return {};
}

// Up to n bytes; fewer only at the end of the file or on an error.
std::size_t readUpTo(int fd, char* into, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const Result<std::size_t> r = readSome(fd, into + got, n - got);
        if (!r || *r == 0)
            break;
        got += *r;
    }
    return got;
}

// Whether the file is an entry the reader takes, read a piece at a time so
// that a large one is never held whole.
bool isSoundEntry(int dir, const std::string& name, timespec& modified) {
    struct stat st {};
    const UniqueFd fd = openEntryFile(dir, name, st);
    if (!fd)
        return false;
    JournalEntryCheck check(std::uint64_t(st.st_size));
    std::string piece(std::size_t(1) << 16, '\0');
    std::size_t got = 0;
    // Read to the end: a file that grew or shrank since fstat is refused.
    do {
        got = readUpTo(fd.get(), piece.data(), piece.size());
    } while (got > 0 && check.feed(std::string_view(piece.data(), got)));
    modified = st.st_mtim;
    return check.verdict() == JournalRefusal::None;
}

// The whole file as an entry, under the same rules.
std::optional<JournalEntry> readEntryFile(int dir, const std::string& name, JournalTail* tail) {
    struct stat st {};
    const UniqueFd fd = openEntryFile(dir, name, st);
    if (!fd)
        return std::nullopt;
    // One byte more than the size: a file that grew meanwhile is not the one
    // looked at, nor one that shrank.
    std::string bytes(std::size_t(st.st_size) + 1, '\0');
    const std::size_t got = readUpTo(fd.get(), bytes.data(), bytes.size());
    if (got != std::size_t(st.st_size))
        return std::nullopt;
    bytes.resize(got);
    return takeJournalEntry(std::move(bytes), nullptr, tail);
}

std::vector<std::string> folderNames(int dir) {
    std::vector<std::string> names;
    UniqueFd copy(::dup(dir));
    if (!copy)
        return names;
    DIR* listing = ::fdopendir(copy.get());
    if (!listing)
        return names;
    copy.release(); // closedir closes it
    while (const dirent* e = ::readdir(listing))
        names.emplace_back(e->d_name);
    ::closedir(listing);
    return names;
}

} // namespace

JournalFolder::JournalFolder(std::string folder, FileSyscalls calls)
    : m_folder(std::move(folder)), m_calls(std::move(calls)), m_sessionId(newSessionId()) {}

JournalFolder::~JournalFolder() {
    releaseClaims();
    if (m_lock >= 0)
        dropLock(m_dir, sessionLockName(m_sessionId), m_lock);
    if (m_dir >= 0)
        ::close(m_dir);
}

int JournalFolder::openFolder(bool make) {
    if (m_dir >= 0)
        return 0;
    if (m_folder.empty() || m_folder.front() != '/' || m_folder.back() == '/')
        return ENOENT;
    // The recovery folder and the state folder it is in: both must be
    // private, or another user could take, plant or remove entries. Reached
    // through a link, it is the folder the link leads to that counts.
    const std::string state = folderOf(m_folder);
    const std::string leaf = baseNameOf(m_folder);
    if (const Status made = make ? makeFolders(state) : Status(); !made)
        return made.error();
    errno = 0;
    const UniqueFd up(::open(state.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!up)
        return errnoOr(EIO);
    if (!isPrivateFolder(up.get()))
        return EPERM;
    errno = 0;
    if (make && ::mkdirat(up.get(), leaf.c_str(), 0700) != 0 && errno != EEXIST)
        return errnoOr(EIO);
    errno = 0;
    UniqueFd dir(::openat(up.get(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return errnoOr(EIO);
    // The mode is needed below, so the rule is applied to this one fstat.
    struct stat st {};
    if (::fstat(dir.get(), &st) != 0 ||
        !isPrivateFolder(S_ISDIR(st.st_mode), st.st_mode, st.st_uid, ::geteuid()))
        return EPERM;
    // Nobody else could change it, but the entries hold recipes: nobody else
    // may list them either.
    if ((st.st_mode & 077) != 0 && ::fchmod(dir.get(), 0700) != 0)
        return errnoOr(EIO);
    m_dir = dir.release();
    return 0;
}

int JournalFolder::ensureSession() {
    const std::lock_guard<std::mutex> hold(m_mutex);
    if (m_lock >= 0)
        return 0;
    if (const int err = openFolder(true); err != 0)
        return err;
    errno = 0;
    m_lock = takeLock(m_dir, sessionLockName(m_sessionId)).release();
    return m_lock >= 0 ? 0 : errnoOr(EAGAIN);
}

int JournalFolder::syncFolder() const {
    errno = 0;
    return ::fsync(m_dir) == 0 || errno == EINVAL ? 0 : errnoOr(EIO);
}

int JournalFolder::writeEntry(int serial, const std::vector<std::string_view>& pieces) {
    const std::string name = entryName(m_sessionId, serial);
    if (name.empty())
        return EINVAL;
    if (const int err = ensureSession(); err != 0)
        return err;
    const std::string temp = entryTempName(name);
    ::unlinkat(m_dir, temp.c_str(), 0); // left by a write that failed
    errno = 0;
    UniqueFd fd(m_calls.open(entryPath(temp).c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        return errnoOr(EIO);
    Status done;
    for (const std::string_view piece : pieces)
        if (done)
            done = writeAll(m_calls, fd.get(), piece.data(), piece.size());
    if (done)
        done = syncData(m_calls, fd.get());
    int err = done.error();
    if (const Status closed = closeChecked(m_calls, fd); !closed && err == 0)
        err = closed.error();
    if (err == 0 && ::renameat(m_dir, temp.c_str(), m_dir, name.c_str()) != 0)
        err = errnoOr(EIO);
    if (err != 0) {
        ::unlinkat(m_dir, temp.c_str(), 0);
        return err;
    }
    return syncFolder();
}

JournalFolder::Appended JournalFolder::appendEntry(int serial, std::uint64_t at,
                                                   std::string_view bytes) {
    const std::string name = entryName(m_sessionId, serial);
    if (name.empty())
        return {Failure{EINVAL}};
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        if (m_lock < 0)
            return {Failure{ENOENT}, true}; // nothing was ever written
    }
    errno = 0;
    UniqueFd fd(
        m_calls.open(entryPath(name).c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!fd) {
        const bool gone = errno == ENOENT;
        return {Failure{errnoOr(EIO)}, gone};
    }
    struct stat st {};
    int err = 0;
    bool lost = false;
    errno = 0;
    const bool stated = ::fstat(fd.get(), &st) == 0;
    if (stated && std::uint64_t(st.st_size) < at) {
        lost = true;
        err = EIO;
    } else if (!stated ||
               // A torn record would hide every one appended after it.
               (std::uint64_t(st.st_size) > at && ::ftruncate(fd.get(), off_t(at)) != 0)) {
        err = errnoOr(EIO);
    } else {
        Status done = writeAll(m_calls, fd.get(), bytes.data(), bytes.size());
        if (done)
            done = syncData(m_calls, fd.get());
        err = done.error();
    }
    if (const Status closed = closeChecked(m_calls, fd); !closed && err == 0)
        err = closed.error();
    if (err != 0)
        return {Failure{err}, lost};
    return {};
}

int JournalFolder::removeEntry(int serial) {
    const std::string name = entryName(m_sessionId, serial);
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        if (m_lock < 0)
            return 0; // nothing was ever written
    }
    if (name.empty())
        return EINVAL;
    ::unlinkat(m_dir, entryTempName(name).c_str(), 0);
    errno = 0;
    if (::unlinkat(m_dir, name.c_str(), 0) != 0)
        return errno == ENOENT ? 0 : errnoOr(EIO);
    return syncFolder();
}

Result<std::vector<JournalFolder::Orphan>> JournalFolder::claimOrphans() {
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        // The one look-up a start without a journal costs.
        const int err = openFolder(false);
        if (err == ENOENT)
            return std::vector<Orphan>{};
        if (err != 0)
            return Failure{err};
    }
    const std::vector<std::string> names = folderNames(m_dir);

    // A session whose lock can be taken has ended; the lock is then held.
    std::vector<std::string> live;
    for (const std::string& id : sessionsNamed(names, m_sessionId)) {
        if (m_claims.contains(id))
            continue;
        if (UniqueFd lock = takeLock(m_dir, sessionLockName(id)))
            m_claims.emplace(id, lock.release());
        else
            live.push_back(id);
    }
    const OrphanedFiles found = orphanedFiles(names, live, m_sessionId);
    for (const std::string& temp : found.tempFiles)
        ::unlinkat(m_dir, temp.c_str(), 0);

    std::vector<Orphan> orphans;
    for (const JournalEntryId& id : found.entries) {
        Orphan orphan;
        orphan.fileName = entryName(id.sessionId, id.serial);
        if (isSoundEntry(m_dir, orphan.fileName, orphan.modified))
            orphans.push_back(std::move(orphan));
    }
    // Oldest first; the same time keeps the order by session and serial.
    std::stable_sort(orphans.begin(), orphans.end(), [](const Orphan& a, const Orphan& b) {
        if (a.modified.tv_sec != b.modified.tv_sec)
            return a.modified.tv_sec < b.modified.tv_sec;
        return a.modified.tv_nsec < b.modified.tv_nsec;
    });
    return orphans;
}

std::optional<JournalEntry> JournalFolder::readOrphan(const std::string& orphanFileName,
                                                      JournalTail* tail) {
    const std::optional<JournalEntryId> id = parseEntryName(orphanFileName);
    if (!id || !m_claims.contains(id->sessionId))
        return std::nullopt;
    return readEntryFile(m_dir, orphanFileName, tail);
}

int JournalFolder::adopt(const std::string& orphanFileName, int serial) {
    const std::optional<JournalEntryId> id = parseEntryName(orphanFileName);
    const std::string name = entryName(m_sessionId, serial);
    if (!id || !m_claims.contains(id->sessionId) || name.empty())
        return EINVAL;
    if (const int err = ensureSession(); err != 0)
        return err;
    errno = 0;
    if (::renameat(m_dir, orphanFileName.c_str(), m_dir, name.c_str()) != 0)
        return errnoOr(EIO);
    return syncFolder();
}

int JournalFolder::removeOrphan(const std::string& orphanFileName) {
    const std::optional<JournalEntryId> id = parseEntryName(orphanFileName);
    if (!id || !m_claims.contains(id->sessionId))
        return EINVAL;
    errno = 0;
    if (::unlinkat(m_dir, orphanFileName.c_str(), 0) != 0)
        return errno == ENOENT ? 0 : errnoOr(EIO);
    return 0;
}

void JournalFolder::releaseClaims() {
    for (const auto& [id, fd] : m_claims)
        dropLock(m_dir, sessionLockName(id), fd);
    m_claims.clear();
    if (m_dir >= 0)
        syncFolder();
}

} // namespace larnowe
