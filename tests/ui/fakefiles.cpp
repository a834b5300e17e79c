/*
 * Plays two kinds of trouble for a file save: another process holding an flock, and system calls
 * that fail on demand. The lock lives in a child process that is told to quit by closing its
 * input. The failing calls are wrappers around the real ones: each works out which file it
 * concerns, asks the shared state whether to fail, and otherwise passes its arguments on. The open
 * wrapper notes each descriptor's file, which the calls that take only a descriptor then look up.
 */
#include "fakefiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace larnowe::test {

// stat follows symbolic links, so a link yields the inode of what it points to.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

OtherProgramLock::OtherProgramLock(const QString& path, const QString& mode) {
    // -o: only flock itself holds the lock; it ends when the shell's read
    // sees the end of its input.
    m_process.start(QStringLiteral("flock"),
                    {mode, QStringLiteral("-o"), path, QStringLiteral("-c"),
                     QStringLiteral("echo locked; read x")});
    // The shell echoes only once flock has the lock, so seeing "locked" proves it is held. If
    // somebody else keeps the file locked, flock blocks, the wait runs out and holding() stays
    // false.
    m_holding = m_process.waitForStarted() && m_process.waitForReadyRead(10000) &&
                m_process.readAll().startsWith("locked");
}

OtherProgramLock::~OtherProgramLock() {
    release();
}

bool OtherProgramLock::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty();
}

void OtherProgramLock::release() {
    m_holding = false;
    // Makes a second release harmless, such as the destructor's after an explicit one.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished();
}

SyscallFaults::SyscallFaults(const QString& target, const QString& stateFolder) {
    m_state->target = QFile::encodeName(QFileInfo(target).absoluteFilePath());
    // The trailing slash keeps a sibling out of the prefix test: "/t/state/" does not match
    // "/t/state2/x".
    m_state->stateFolder = QFile::encodeName(QFileInfo(stateFolder).absoluteFilePath()) + '/';
}

void SyscallFaults::fail(Call call, File file, int err, int times) {
    m_state->faults.append({call, file, err, times});
}

void SyscallFaults::onCall(Call call, File file, std::function<void()> action) {
    m_state->actions.append({call, file, std::move(action)});
}

bool SyscallFaults::State::hit(Call call, File file) {
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (actions[i].call != call || actions[i].file != file)
            continue;
        // Taken off the list before it runs, so a call the action itself causes cannot start it
        // again. Faults are looked at afterwards, so an action can add one that hits this very
        // call.
        const std::function<void()> run = actions.takeAt(i).run;
        run();
        break;
    }
    for (Fault& f : faults) {
        // A spent fault (0 left) is skipped and a later one can take over: EIO once, then ENOSPC
        // forever, gives EIO on the first call and ENOSPC from then on. A negative count is never
        // decremented.
        if (f.call != call || f.file != file || f.times == 0)
            continue;
        if (f.times > 0)
            --f.times;
        errno = f.err;
        return true;
    }
    return false;
}

SyscallFaults::File SyscallFaults::State::kind(const char* path) const {
    const QByteArray p(path);
    if (p == target)
        return Target;
    return p.startsWith(stateFolder) ? SafetyCopy : NewContent;
}

SyscallFaults::File SyscallFaults::State::kindOf(int fd) const {
    const auto it = fds.find(fd);
    return it == fds.end() ? NewContent : it->second;
}

FileSyscalls SyscallFaults::calls() {
    FileSyscalls real = FileSyscalls::real();
    // Entries not replaced below stay the real calls.
    FileSyscalls c = real;
    std::shared_ptr<State> s = m_state;
    c.open = [s, real](const char* path, int flags, mode_t mode) {
        const File file = s->kind(path);
        if (s->hit(Open, file))
            return -1;
        const int fd = real.open(path, flags, mode);
        // Descriptor numbers are reused after a close, so each open overwrites the old entry.
        if (fd >= 0)
            s->fds[fd] = file;
        return fd;
    };
    c.write = [s, real](int fd, const void* data, std::size_t n) -> ssize_t {
        return s->hit(Write, s->kindOf(fd)) ? -1 : real.write(fd, data, n);
    };
    c.sync = [s, real](int fd) { return s->hit(Sync, s->kindOf(fd)) ? -1 : real.sync(fd); };
    c.close = [s, real](int fd) {
        // As on Linux, a failed close still lets the descriptor go.
        const bool failed = s->hit(Close, s->kindOf(fd));
        // The real close may change errno, so the injected value is put back after it.
        const int err = errno;
        const int result = real.close(fd);
        errno = failed ? err : errno;
        return failed ? -1 : result;
    };
    c.linkat = [s, real](int fromDir, const char* from, int toDir, const char* to, int flags) {
        return s->hit(Link, s->kind(to)) ? -1 : real.linkat(fromDir, from, toDir, to, flags);
    };
    c.rename = [s, real](const char* from, const char* to) {
        return s->hit(Rename, s->kind(to)) ? -1 : real.rename(from, to);
    };
    c.fchown = [s, real](int fd, uid_t owner, gid_t group) {
        return s->hit(Chown, s->kindOf(fd)) ? -1 : real.fchown(fd, owner, group);
    };
    c.fsetxattr = [s, real](int fd, const char* name, const void* value, std::size_t size,
                            int flags) {
        return s->hit(SetXattr, s->kindOf(fd)) ? -1 : real.fsetxattr(fd, name, value, size, flags);
    };
    return c;
}

} // namespace larnowe::test
