#include "platform/inplacewriter.h"

#include "core/safetycopy.h"
#include "platform/linkresolution.h"
#include "platform/replacingwriter.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <utility>
#include <vector>

namespace larnowe {

namespace {

// Hands take() what is left to read, a piece at a time. The first failure,
// of a read or of a take() that can fail, ends it.
template <class Take> Status forEachPiece(int fd, Take take) {
    char buf[65536];
    for (;;) {
        const Result<std::size_t> got = readSome(fd, buf, sizeof buf);
        if (!got)
            return Failure{got.error()};
        if (*got == 0)
            return {};
        Q_ASSERT(*got <= sizeof buf);
        const std::string_view piece(buf, *got);
        if constexpr (std::is_void_v<std::invoke_result_t<Take&, std::string_view>>) {
            take(piece);
        } else if (Status taken = take(piece); !taken) {
            return taken;
        }
    }
}

// What is left to read, all of it.
Result<std::string> readAll(int fd) {
    std::string out;
    if (Status read = forEachPiece(fd, [&out](std::string_view piece) { out.append(piece); });
        !read)
        return Failure{read.error()};
    return out;
}

// The length and hash of what is left to read.
Result<ContentDigest> digestOfFile(int fd) {
    ContentHasher hasher;
    if (Status read = forEachPiece(fd, [&hasher](std::string_view piece) { hasher.add(piece); });
        !read)
        return Failure{read.error()};
    return hasher.digest();
}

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

class InPlaceWriter final : public ReplacingWriter {
public:
    InPlaceWriter(FileSyscalls sys, std::string target, UniqueFd fd, std::string old,
                  SafetyCopy copy, UniqueFd lock)
        : ReplacingWriter(std::move(target)), m_sys(std::move(sys)), m_fd(std::move(fd)),
          m_old(std::move(old)), m_copy(std::move(copy)), m_lock(std::move(lock)) {
        Q_ASSERT(m_fd && m_copy.noteFd); // no writing in place without a safety copy
    }
    ~InPlaceWriter() override { cancel(); }

    QString keptCopy() const override {
        return m_kept ? QFile::decodeName(m_copy.copy.c_str()) : QString();
    }

private:
    Status writeOn(const char* data, std::size_t n) override {
        Status written = writeAll(m_sys, m_fd.get(), data, n);
        if (written)
            m_written.add({data, n});
        return written;
    }

    Status finish() override {
        // Unrecorded, a kill from here on is undone at the next start, as
        // for any write that did not finish.
        (void)writeLine(m_sys, m_copy.noteFd.get(), safetyCopyNewLine(m_written.digest()));
        Status done = syncData(m_sys, m_fd.get());
        if (done) // else the file stays open for the old content to go back
            done = closeChecked(m_sys, m_fd);
        return done;
    }

    void finished() override { m_copy.remove(); }

    void giveUp() override {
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

    bool putBack() {
        UniqueFd fd = std::move(m_fd);
        if (!fd) // closed already: the close was what failed
            fd = UniqueFd(m_sys.open(target().c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0));
        return fd && ::ftruncate(fd.get(), 0) == 0 && ::lseek(fd.get(), 0, SEEK_SET) == 0 &&
               writeAll(m_sys, fd.get(), m_old.data(), m_old.size()) && syncData(m_sys, fd.get()) &&
               closeChecked(m_sys, fd);
    }

    FileSyscalls m_sys;
    UniqueFd m_fd;
    std::string m_old;
    SafetyCopy m_copy;
    UniqueFd m_lock;
    ContentHasher m_written;
    bool m_kept = false;
};

// It owns descriptors it closes when destroyed: a copy would close them twice.
static_assert(!std::is_copy_constructible_v<InPlaceWriter> &&
              !std::is_copy_assignable_v<InPlaceWriter>);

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
    const auto writeOut = [&sys, &file](std::string_view piece) {
        return writeAll(sys, file.get(), piece.data(), piece.size());
    };
    return forEachPiece(copy.get(), writeOut) && syncData(sys, file.get()) &&
           closeChecked(sys, file);
}

} // namespace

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

void removeStaleCopies(const std::string& target) {
    const std::string folder = programStateFolder();
    if (folder.empty())
        return;
    forEachEndedNote(folder, [&](int dir, const EndedNote& ended) {
        if (ended.note->path == target)
            removeEnded(dir, ended);
    });
}

InterruptedSaves repairInterruptedSaves(const FileSyscalls& sys) {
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
                sys.open(note.path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
        struct stat st {};
        const bool usable = file && ::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode) &&
                            ::flock(file.get(), LOCK_EX | LOCK_NB) == 0;
        const Result<ContentDigest> now = usable ? digestOfFile(file.get()) : Failure{EBADF};
        if (now && (*now == note.written || *now == note.old)) {
            removeEnded(dir, ended);
            return;
        }
        if (now && putBackFromCopy(sys, dir, ended, file)) {
            out.undone << QFile::decodeName(note.path.c_str());
            removeEnded(dir, ended);
            return;
        }
        (void)writeLine(sys, ended.fd.get(), kSafetyCopyKeptLine);
        out.kept.append(std::make_pair(QFile::decodeName(note.path.c_str()),
                                       QFile::decodeName((folder + '/' + ended.copyName).c_str())));
    });
    return out;
}

} // namespace larnowe
