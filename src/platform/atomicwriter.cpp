#include "platform/atomicwriter.h"

#include "platform/replacingwriter.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/xattr.h>
#include <type_traits>
#include <unistd.h>
#include <utility>

// Every write is synced and closed with both results checked before the new
// content counts as saved: QSaveFile ignores a failed sync and a failed close,
// so the new content is put in place here by hand.

namespace larnowe {

namespace {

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

// Hidden beside the target; the name is cut to stay under NAME_MAX.
std::string tempStem(const std::string& target) {
    return folderOf(target) + "/." + baseNameOf(target).substr(0, 200) + '.';
}

std::string procPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// The new file gets the old one's owner and group. False where that is not
// allowed.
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

// ACLs are extended attributes too: this one, in the kernel's own format.
constexpr const char* kAccessAcl = "system.posix_acl_access";

// Extended attributes by name.
using Attributes = std::map<std::string, std::string>;

// Asks for the size first; ERANGE means the list or value grew in between.
template <class Call> Result<std::string> sized(Call call) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        errno = 0;
        const ssize_t size = call(nullptr, 0);
        if (size < 0)
            return errnoFailure(EIO);
        std::string out(std::size_t(size), '\0');
        errno = 0;
        const ssize_t got = call(out.data(), out.size());
        if (got >= 0) {
            out.resize(std::size_t(got));
            return out;
        }
        if (errno != ERANGE)
            return errnoFailure(EIO);
    }
    return Failure{ERANGE};
}

// Those of the descriptor, or where there is none, of the path (which holds
// no link). Empty on a file system without them. Only root sees "trusted."
// ones.
Result<Attributes> attributesOf(int fd, const std::string& path) {
    const Result<std::string> names = sized([&](char* into, std::size_t n) {
        return fd >= 0 ? ::flistxattr(fd, into, n) : ::llistxattr(path.c_str(), into, n);
    });
    if (!names)
        return names.error() == EOPNOTSUPP ? Result<Attributes>(Attributes{})
                                           : Result<Attributes>(Failure{names.error()});
    Attributes out;
    for (std::size_t at = 0; at < names->size();) {
        const std::size_t end = std::min(names->find('\0', at), names->size());
        std::string name = names->substr(at, end - at);
        at = end + 1;
        const Result<std::string> value = sized([&](char* into, std::size_t n) {
            return fd >= 0 ? ::fgetxattr(fd, name.c_str(), into, n)
                           : ::lgetxattr(path.c_str(), name.c_str(), into, n);
        });
        if (!value)
            return Failure{value.error()};
        out.emplace(std::move(name), *value);
    }
    return out;
}

class AtomicWriter final : public ReplacingWriter {
public:
    AtomicWriter(FileSyscalls sys, std::string target, NewContent content, UniqueFd lock)
        : ReplacingWriter(std::move(target)), m_sys(std::move(sys)), m_content(std::move(content)),
          m_lock(std::move(lock)) {
        Q_ASSERT(m_content.fd && (m_content.handle || !m_content.temp.empty()));
    }
    ~AtomicWriter() override { cancel(); }

private:
    Status writeOn(const char* data, std::size_t n) override {
        return writeAll(m_sys, m_content.fd.get(), data, n);
    }

    Status finish() override {
        if (Status synced = syncData(m_sys, m_content.fd.get()); !synced)
            return synced;
        if (Status closed = closeChecked(m_sys, m_content.fd); !closed)
            return closed;
        if (Status linked = linkIn(); !linked)
            return linked;
        errno = 0;
        if (m_sys.rename(m_content.temp.c_str(), target().c_str()) != 0)
            return errnoFailure(EIO);
        return {};
    }

    void finished() override {
        m_content.handle.reset();
        // Only makes the rename last sooner: unsynced, a crash leaves the path
        // holding the old file or the new one, both whole.
        (void)syncFolder(folderOf(target()));
    }

    void giveUp() override { m_content.discard(); }

    // The unnamed file gets its name beside the target; a kill between this
    // and the rename is all that can leave it there.
    Status linkIn() {
        if (!m_content.handle)
            return {}; // named from the start
        const std::string from = procPath(m_content.handle.get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = tempStem(target()) + uniqueSuffix();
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
    NewContent m_content;
    UniqueFd m_lock; // on the file being replaced, until the writer is gone
};

// It owns descriptors it closes when destroyed: a copy would close them twice.
static_assert(!std::is_copy_constructible_v<AtomicWriter> &&
              !std::is_copy_assignable_v<AtomicWriter>);

} // namespace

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

bool carryOver(const FileSyscalls& sys, int fd, const OldFile& old) {
    if (!keepOwner(sys, fd, old.st))
        return false;
    const Result<Attributes> had = attributesOf(old.fd, old.path);
    const Result<Attributes> got = attributesOf(fd, {}); // what the folder gave it
    if (!had || !got)
        return false;
    // An ACL from the folder's default, which the old file had not, would
    // change who may read it.
    if (got->contains(kAccessAcl) && !had->contains(kAccessAcl) &&
        ::fremovexattr(fd, kAccessAcl) != 0)
        return false;
    // The ACL, set after the mode, puts the group bits back to its mask.
    // A user not in the file's group loses its set-group-ID bit here.
    struct stat now {};
    const mode_t mode = old.st.st_mode & 07777;
    if (::fchmod(fd, mode) != 0 || ::fstat(fd, &now) != 0 || (now.st_mode & 07777) != mode)
        return false;
    for (const auto& [name, value] : *had) {
        // A label the new file was given as it was needs no setting, which
        // the process may not be allowed.
        if (const auto given = got->find(name); given != got->end() && given->second == value)
            continue;
        if (sys.fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

std::unique_ptr<WritableFile> atomicWriter(FileSyscalls sys, std::string target, NewContent content,
                                           UniqueFd lock) {
    return std::make_unique<AtomicWriter>(std::move(sys), std::move(target), std::move(content),
                                          std::move(lock));
}

} // namespace larnowe
