#include "platform/posixfiles.h"

#include "core/filerules.h"
#include "core/safetycopy.h"
#include "core/statefolder.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <vector>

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
    c.linkat = [](int fromDir, const char* from, int toDir, const char* to, int flags) {
        return ::linkat(fromDir, from, toDir, to, flags);
    };
    c.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    c.fchown = [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); };
    return c;
}

namespace {

// Makes a file's name in its folder last through a crash.
Status syncFolder(const std::string& folder) {
    errno = 0;
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir || (::fsync(dir.get()) != 0 && errno != EINVAL))
        return errnoFailure(EIO);
    return {};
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

struct NamedFd final {
    UniqueFd fd;
    std::string path;
};

// Creates a new file named stem + six random characters.
Result<NamedFd> createUnique(const FileSyscalls& sys, const std::string& stem, mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = stem + uniqueSuffix();
        errno = 0;
        const int fd = sys.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return NamedFd{UniqueFd(fd), std::move(path)};
        if (errno != EEXIST)
            return errnoFailure(EIO);
    }
    return Failure{EEXIST};
}

// What is left to read, all of it.
Result<std::string> readAll(int fd) {
    std::string out;
    char buf[65536];
    for (;;) {
        const Result<std::size_t> got = readSome(fd, buf, sizeof buf);
        if (!got)
            return Failure{got.error()};
        if (*got == 0)
            return out;
        Q_ASSERT(*got <= sizeof buf);
        out.append(buf, *got);
    }
}

// The length and hash of what is left to read.
Result<ContentDigest> digestOfFile(int fd) {
    ContentHasher hasher;
    char buf[65536];
    for (;;) {
        const Result<std::size_t> got = readSome(fd, buf, sizeof buf);
        if (!got)
            return Failure{got.error()};
        if (*got == 0)
            return hasher.digest();
        hasher.add({buf, *got});
    }
}

// The path with every link in it followed as the kernel follows them, each
// under the kernel's protected-symlinks rule (core/filerules.h): the program
// follows links itself, so the kernel's own check never sees them. The result
// is absolute and holds no link, "." or ".."; its last part need not exist.
// Fails with EACCES for a link the rule refuses, ELOOP, ENOENT...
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
        const bool last = rest.find_first_not_of('/', pos) == std::string::npos;
        if (part == ".")
            continue;
        if (part == "..") {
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
            if (std::size_t(n) >= sizeof target)
                return Failure{ENAMETOOLONG};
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

// Hidden beside the target; the name is cut to stay under NAME_MAX.
std::string tempStem(const std::string& target) {
    return folderOf(target) + "/." + baseNameOf(target).substr(0, 200) + '.';
}

std::string procPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Fails with EACCES where the folder takes no new files.
Result<NewContent> createNewContent(const FileSyscalls& sys, const std::string& target,
                                    mode_t mode) {
    NewContent out;
    errno = 0;
    out.fd = UniqueFd(sys.open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (out.fd) {
        // Without /proc the unnamed file could not be linked in later.
        out.handle = UniqueFd(sys.open(procPath(out.fd.get()).c_str(), O_PATH | O_CLOEXEC, 0));
        if (out.handle)
            return out;
        out.fd.reset();
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return errnoFailure(EIO);
    }
    Result<NamedFd> named = createUnique(sys, tempStem(target), mode);
    if (!named)
        return Failure{named.error()};
    out.fd = std::move(named->fd);
    out.temp = std::move(named->path);
    return out;
}

// The new file gets the old one's owner and group. False where that is not
// allowed: root may give any file away, a user only keep a group they are in.
bool keepOwner(const FileSyscalls& sys, int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return false;
    const uid_t owner = now.st_uid == old.st_uid ? uid_t(-1) : old.st_uid;
    const gid_t group = now.st_gid == old.st_gid ? gid_t(-1) : old.st_gid;
    if (owner == uid_t(-1) && group == gid_t(-1))
        return true;
    return sys.fchown(fd, owner, group) == 0;
}

void removeStaleCopies(const std::string& target);

// The usual case: the new content goes to a new file in the target's folder
// and is renamed over it on commit, so a failed save never touches the file
// on disk. The new file takes the old one's permission bits, owner and group
// (hard links to the old file keep the old content).
class AtomicWriter final : public WritableFile {
public:
    AtomicWriter(FileSyscalls sys, std::string target, NewContent content, UniqueFd lock)
        : m_sys(std::move(sys)), m_target(std::move(target)), m_content(std::move(content)),
          m_lock(std::move(lock)) {
        Q_ASSERT(m_content.fd && (m_content.handle || !m_content.temp.empty()));
    }
    ~AtomicWriter() override { cancel(); }

    bool write(const char* data, std::size_t n) override {
        if (!m_status || m_done)
            return false;
        m_status = writeAll(m_sys, m_content.fd.get(), data, n);
        return m_status.ok();
    }

    Status commit() override {
        Q_ASSERT(!m_done); // committed or given up already
        if (m_done)
            return Failure{EBADF};
        if (m_status)
            m_status = putInPlace();
        if (!m_status) {
            cancel();
            return m_status;
        }
        m_done = true;
        m_content.handle.reset();
        // Only makes the rename last sooner: unsynced, a crash leaves the path
        // holding the old file or the new one, both whole.
        (void)syncFolder(folderOf(m_target));
        removeStaleCopies(m_target);
        return {};
    }

    void cancel() override {
        if (m_done)
            return;
        m_done = true;
        m_content.discard();
    }

private:
    Status putInPlace() {
        if (Status synced = syncData(m_sys, m_content.fd.get()); !synced)
            return synced;
        if (Status closed = closeChecked(m_sys, m_content.fd); !closed)
            return closed;
        if (Status linked = linkIn(); !linked)
            return linked;
        errno = 0;
        if (m_sys.rename(m_content.temp.c_str(), m_target.c_str()) != 0)
            return errnoFailure(EIO);
        return {};
    }

    // The unnamed file gets its name beside the target; a kill between this
    // and the rename is all that can leave it there.
    Status linkIn() {
        if (!m_content.handle)
            return {}; // named from the start
        const std::string from = procPath(m_content.handle.get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = tempStem(m_target) + uniqueSuffix();
            errno = 0;
            if (m_sys.linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                m_content.temp = std::move(name);
                return {};
            }
            if (errno != EEXIST)
                return errnoFailure(EIO);
        }
        return Failure{EEXIST};
    }

    FileSyscalls m_sys;
    std::string m_target;
    NewContent m_content;
    UniqueFd m_lock; // on the file being replaced, until the writer is gone
    Status m_status; // the first failure, which ends the write
    bool m_done = false;
};

// A safety copy's name tells which file it is a copy of: the full path with
// "%" for "/", cut at the front where it would make too long a name. Its note
// (core/safetycopy.h) has the path in full.
std::string copyNameFor(const std::string& target) {
    std::string name = target;
    for (char& c : name)
        if (c == '/')
            c = '%';
    constexpr std::size_t kMax = 240; // room for "~", the suffix and ".note" under NAME_MAX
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

Status writeLine(const FileSyscalls& sys, int fd, std::string_view line) {
    if (Status written = writeAll(sys, fd, line.data(), line.size()); !written)
        return written;
    return syncData(sys, fd);
}

// The old content in the state folder, and its note, locked for as long as
// the write in place is under way: a note nobody holds belongs to a run that
// has ended.
struct SafetyCopy final {
    std::string copy;
    std::string note;
    UniqueFd noteFd;

    // The note goes first: a copy without one is only left alone.
    void remove() {
        ::unlink(note.c_str());
        ::unlink(copy.c_str());
        noteFd.reset();
    }
};

// Fills a new safety copy with the old content and completes its note.
Status fillSafetyCopy(const FileSyscalls& sys, const std::string& folder, int copyFd, int noteFd,
                      const std::string& old) {
    UniqueFd fd(copyFd);
    Status done = writeAll(sys, fd.get(), old.data(), old.size());
    if (done)
        done = syncData(sys, fd.get());
    if (done)
        done = closeChecked(sys, fd);
    if (done)
        done = writeLine(sys, noteFd, safetyCopyOldLine(digestOf(old)));
    if (done)
        done = syncFolder(folder);
    return done;
}

// Writes the old content to a new file in the state folder, with its note,
// and makes both last through a crash.
Result<SafetyCopy> keepSafetyCopy(const FileSyscalls& sys, const std::string& target,
                                  const std::string& old) {
    const std::string folder = programStateFolder();
    if (folder.empty())
        return Failure{ENOENT};
    if (Status made = makeFolders(folder); !made)
        return Failure{made.error()};
    // Someone else could remove or swap the copy there.
    if (!isPrivateFolder(folder))
        return Failure{EACCES};
    const std::string stem = folder + '/' + copyNameFor(target) + '~';
    for (int attempt = 0; attempt < 100; ++attempt) {
        SafetyCopy out;
        out.copy = stem + uniqueSuffix();
        out.note = out.copy + std::string(kSafetyCopyNoteSuffix);
        constexpr int kNew = O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        errno = 0;
        out.noteFd = UniqueFd(sys.open(out.note.c_str(), O_WRONLY | O_APPEND | kNew, 0600));
        if (!out.noteFd) {
            if (errno == EEXIST)
                continue;
            return errnoFailure(EIO);
        }
        // Locked before it says anything, so a start-up that finds it saying
        // something and unlocked knows its writer is gone.
        errno = 0;
        if (::flock(out.noteFd.get(), LOCK_EX | LOCK_NB) != 0) {
            const Failure failed = errnoFailure(EIO);
            ::unlink(out.note.c_str());
            return failed;
        }
        if (Status head = writeLine(sys, out.noteFd.get(), safetyCopyNoteHead(target)); !head) {
            ::unlink(out.note.c_str());
            return Failure{head.error()};
        }
        errno = 0;
        const int fd = sys.open(out.copy.c_str(), O_WRONLY | kNew, 0600);
        if (fd < 0) {
            const Failure failed = errnoFailure(EIO);
            ::unlink(out.note.c_str());
            if (failed.error != EEXIST)
                return failed;
            continue;
        }
        if (Status filled = fillSafetyCopy(sys, folder, fd, out.noteFd.get(), old); !filled) {
            ::unlink(out.note.c_str());
            ::unlink(out.copy.c_str());
            return Failure{filled.error()};
        }
        return out;
    }
    return Failure{EEXIST};
}

// A folder that takes no new files, or a file whose owner a new file cannot
// keep: the only way is to write the file in place. A copy of the old content
// is put in the state folder first, so a crash or a failure that cannot be
// undone still leaves it somewhere; a failed or abandoned write puts the old
// content back, and once the file is whole again (old or new) the copy goes.
// A kill mid-write is undone at the next start (repairInterruptedSaves).
class InPlaceWriter final : public WritableFile {
public:
    InPlaceWriter(FileSyscalls sys, std::string target, UniqueFd fd, std::string old,
                  SafetyCopy copy, UniqueFd lock)
        : m_sys(std::move(sys)), m_target(std::move(target)), m_fd(std::move(fd)),
          m_old(std::move(old)), m_copy(std::move(copy)), m_lock(std::move(lock)) {
        Q_ASSERT(m_fd && m_copy.noteFd); // no writing in place without a safety copy
    }
    ~InPlaceWriter() override { cancel(); }

    bool write(const char* data, std::size_t n) override {
        if (!m_status || m_done)
            return false;
        m_status = writeAll(m_sys, m_fd.get(), data, n);
        if (!m_status)
            return false;
        m_written.add({data, n});
        return true;
    }

    Status commit() override {
        Q_ASSERT(!m_done); // committed or given up already
        if (m_done)
            return Failure{EBADF};
        if (m_status) {
            // Unrecorded, a kill from here on is undone at the next start, as
            // for any write that did not finish.
            (void)writeLine(m_sys, m_copy.noteFd.get(), safetyCopyNewLine(m_written.digest()));
            m_status = syncData(m_sys, m_fd.get());
            if (m_status) // else the file stays open for the old content to go back
                m_status = closeChecked(m_sys, m_fd);
        }
        if (!m_status) {
            cancel();
            return m_status;
        }
        m_done = true;
        m_copy.remove();
        removeStaleCopies(m_target);
        return {};
    }

    void cancel() override {
        if (m_done)
            return;
        m_done = true;
        if (putBack()) {
            m_copy.remove();
            return;
        }
        // The copy is the user's now: told where it is, and never put back
        // over whatever the file holds by then.
        (void)writeLine(m_sys, m_copy.noteFd.get(), kSafetyCopyKeptLine);
        m_copy.noteFd.reset();
        m_kept = true;
    }

    QString keptCopy() const override {
        return m_kept ? QFile::decodeName(m_copy.copy.c_str()) : QString();
    }

private:
    bool putBack() {
        UniqueFd fd = std::move(m_fd);
        if (!fd) // closed already: the close was what failed
            fd = UniqueFd(m_sys.open(m_target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0));
        return fd && ::ftruncate(fd.get(), 0) == 0 && ::lseek(fd.get(), 0, SEEK_SET) == 0 &&
               writeAll(m_sys, fd.get(), m_old.data(), m_old.size()) && syncData(m_sys, fd.get()) &&
               closeChecked(m_sys, fd);
    }

    FileSyscalls m_sys;
    std::string m_target;
    UniqueFd m_fd;
    std::string m_old;
    SafetyCopy m_copy;
    UniqueFd m_lock;
    ContentHasher m_written;
    Status m_status; // the first failure, which ends the write
    bool m_done = false;
    bool m_kept = false;
};

Result<std::unique_ptr<WritableFile>> openInPlace(const FileSyscalls& sys,
                                                  const std::string& target, UniqueFd lock) {
    errno = 0;
    UniqueFd fd(sys.open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!fd)
        return errnoFailure(EACCES);
    Result<std::string> old = readAll(fd.get());
    if (!old)
        return Failure{old.error()};
    // No copy, no writing in place: the save fails as for any unwritable file.
    Result<SafetyCopy> copy = keepSafetyCopy(sys, target, *old);
    if (!copy)
        return Failure{copy.error()};
    errno = 0;
    if (::ftruncate(fd.get(), 0) != 0 || ::lseek(fd.get(), 0, SEEK_SET) != 0) {
        const Failure failed = errnoFailure(EIO);
        copy->remove();
        return failed;
    }
    return std::unique_ptr<WritableFile>(std::make_unique<InPlaceWriter>(
        sys, target, std::move(fd), std::move(*old), std::move(*copy), std::move(lock)));
}

// A note in the state folder whose writer is gone, held locked while it is
// dealt with. note is empty for one that says nothing yet.
struct EndedNote final {
    std::string name;
    std::string copyName;
    std::optional<SafetyCopyNote> note;
    UniqueFd fd;
};

std::optional<EndedNote> openEndedNote(int dir, const std::string& name) {
    EndedNote out;
    out.name = name;
    out.copyName = name.substr(0, name.size() - kSafetyCopyNoteSuffix.size());
    out.fd = UniqueFd(
        ::openat(dir, name.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!out.fd || ::fstat(out.fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid() || st.st_size > (1 << 20) ||
        ::flock(out.fd.get(), LOCK_EX | LOCK_NB) != 0)
        return std::nullopt;
    const Result<std::string> bytes = readAll(out.fd.get());
    if (!bytes)
        return std::nullopt;
    out.note = readSafetyCopyNote(*bytes);
    return out;
}

// Calls handle for each note of a run that has ended, in a state folder that
// is the user's alone.
template <class Handle> void forEachEndedNote(const std::string& folder, Handle handle) {
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir || !isPrivateFolder(dir.get()))
        return;
    std::vector<std::string> names;
    if (DIR* d = ::fdopendir(::dup(dir.get()))) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > kSafetyCopyNoteSuffix.size() && name.ends_with(kSafetyCopyNoteSuffix))
                names.push_back(name);
        }
        ::closedir(d);
    }
    for (const std::string& name : names)
        if (std::optional<EndedNote> ended = openEndedNote(dir.get(), name); ended && ended->note)
            handle(dir.get(), *ended);
}

void removeEnded(int dir, const EndedNote& ended) {
    ::unlinkat(dir, ended.name.c_str(), 0);
    ::unlinkat(dir, ended.copyName.c_str(), 0);
}

// Once a file is whole again, its copies from writes that ended without
// putting it right (kept, or left by a kill) are of no more use.
void removeStaleCopies(const std::string& target) {
    const std::string folder = programStateFolder();
    if (folder.empty())
        return;
    forEachEndedNote(folder, [&](int dir, const EndedNote& ended) {
        if (ended.note->path == target)
            removeEnded(dir, ended);
    });
}

// Puts the copy's bytes back into the file written in place, after checking
// the copy is what the note says. file: open for writing at the start.
bool putBackFromCopy(const FileSyscalls& sys, int dir, const EndedNote& ended, UniqueFd& file) {
    UniqueFd copy(::openat(dir, ended.copyName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!copy || ::fstat(copy.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    Q_ASSERT(ended.note && ended.note->old);
    if (const Result<ContentDigest> digest = digestOfFile(copy.get());
        !digest || *digest != *ended.note->old)
        return false;
    if (::lseek(copy.get(), 0, SEEK_SET) != 0 || ::ftruncate(file.get(), 0) != 0 ||
        ::lseek(file.get(), 0, SEEK_SET) != 0)
        return false;
    char buf[65536];
    for (;;) {
        const Result<std::size_t> got = readSome(copy.get(), buf, sizeof buf);
        if (!got)
            return false;
        if (*got == 0)
            break;
        if (!writeAll(sys, file.get(), buf, *got))
            return false;
    }
    return syncData(sys, file.get()) && closeChecked(sys, file);
}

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

// Each owns descriptors it closes when destroyed: a copy would close them twice.
static_assert(!std::is_copy_constructible_v<PosixReadableFile> &&
              !std::is_copy_assignable_v<PosixReadableFile>);
static_assert(!std::is_copy_constructible_v<AtomicWriter> &&
              !std::is_copy_assignable_v<AtomicWriter>);
static_assert(!std::is_copy_constructible_v<InPlaceWriter> &&
              !std::is_copy_assignable_v<InPlaceWriter>);
static_assert(std::is_nothrow_move_constructible_v<UniqueFd>);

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

bool isPrivateFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 &&
           isPrivateFolder(S_ISDIR(st.st_mode), st.st_mode, st.st_uid, ::geteuid());
}

bool isPrivateFolder(int folderFd) {
    struct stat st {};
    return ::fstat(folderFd, &st) == 0 &&
           isPrivateFolder(S_ISDIR(st.st_mode), st.st_mode, st.st_uid, ::geteuid());
}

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
    }
    Result<NewContent> content = createNewContent(m_calls, target, exists ? 0600 : 0666);
    if (!content) {
        if (exists && content.error() == EACCES)
            return openInPlace(m_calls, target, std::move(lock));
        return Failure{content.error()};
    }
    const auto atomic = [&] {
        return std::unique_ptr<WritableFile>(
            std::make_unique<AtomicWriter>(m_calls, target, std::move(*content), std::move(lock)));
    };
    if (!exists)
        return atomic();
    // A file that would change hands is written in place instead, so it
    // stays whose it was.
    if (!keepOwner(m_calls, content->fd.get(), st)) {
        content->discard();
        return openInPlace(m_calls, target, std::move(lock));
    }
    errno = 0;
    if (::fchmod(content->fd.get(), st.st_mode & 07777) != 0) {
        const Failure failed = errnoFailure(EPERM);
        content->discard();
        return failed;
    }
    return atomic();
}

// A note whose run has ended means a write in place did not finish. The
// file is left alone where it already holds what the write was writing, or
// what it held before; else it gets the copy's bytes back. What cannot be
// put back keeps its copy, marked so nothing touches it again.
InterruptedSaves PosixFileSystem::repairInterruptedSaves() {
    InterruptedSaves out;
    const std::string folder = programStateFolder();
    if (folder.empty())
        return out;
    forEachEndedNote(folder, [&](int dir, EndedNote& ended) {
        const SafetyCopyNote& note = *ended.note;
        if (note.kept)
            return;
        if (!note.old) { // cut off before the file was touched
            removeEnded(dir, ended);
            return;
        }
        // The very file that was written: no link on the way to it now either.
        UniqueFd file;
        if (const Result<std::string> resolved = finalTarget(note.path);
            resolved && *resolved == note.path)
            file = UniqueFd(
                m_calls.open(note.path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
        struct stat st {};
        const bool usable = file && ::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode) &&
                            ::flock(file.get(), LOCK_EX | LOCK_NB) == 0;
        const Result<ContentDigest> now = usable ? digestOfFile(file.get()) : Failure{EBADF};
        if (now && (*now == note.written || *now == note.old)) {
            removeEnded(dir, ended);
            return;
        }
        if (now && putBackFromCopy(m_calls, dir, ended, file)) {
            out.undone << QFile::decodeName(note.path.c_str());
            removeEnded(dir, ended);
            return;
        }
        (void)writeLine(m_calls, ended.fd.get(), kSafetyCopyKeptLine);
        out.kept.append(std::make_pair(QFile::decodeName(note.path.c_str()),
                                       QFile::decodeName((folder + '/' + ended.copyName).c_str())));
    });
    return out;
}

Status writeAll(const FileSyscalls& sys, int fd, const char* data, std::size_t n) {
    while (n > 0) {
        errno = 0;
        const ssize_t put = sys.write(fd, data, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put == 0)
            errno = EIO;
        if (put <= 0)
            return errnoFailure(EIO);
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
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        errno = 0;
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errnoFailure(EACCES);
        if (end == std::string::npos)
            break;
    }
    struct stat st {};
    errno = 0;
    if (::stat(folder.c_str(), &st) != 0)
        return errnoFailure(EACCES);
    if (!S_ISDIR(st.st_mode))
        return Failure{ENOTDIR};
    return {};
}

} // namespace larnowe
