#pragma once

// Another program on the same machine, played by flock(1); and system calls
// that fail under the real file layer.

#include "platform/posixfiles.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <sys/types.h>

namespace larnowe::test {

// The inode number of path, 0 when it cannot be told.
ino_t inodeOf(const QString& path);

// Holds an flock on a file ("-x" exclusive, "-s" shared) from a separate
// process until release() or destruction.
class OtherProgramLock final {
public:
    OtherProgramLock(const QString& path, const QString& mode);
    ~OtherProgramLock();
    OtherProgramLock(const OtherProgramLock&) = delete;
    OtherProgramLock& operator=(const OtherProgramLock&) = delete;

    static bool available();
    bool holding() const { return m_holding; }
    void release();

private:
    QProcess m_process;
    bool m_holding = false;
};

// Real system calls for PosixFileSystem, with failures on the files a test
// names. The files are told apart by path: the file being saved, a safety
// copy (or its note) in the state folder, or else the new content written
// beside the file. Link and Rename go by the name made, Chown and SetXattr
// by the file.
class SyscallFaults final {
public:
    enum Call { Open, Write, Sync, Close, Link, Rename, Chown, SetXattr };
    enum File { NewContent, Target, SafetyCopy };

    SyscallFaults(const QString& target, const QString& stateFolder);
    // The next `times` such calls fail with err (-1: every one).
    void fail(Call call, File file, int err, int times = -1);
    // Runs just before the call the next time it is made on that file
    // (once); the call then goes ahead, or fails as fail() asked.
    void onCall(Call call, File file, std::function<void()> action);
    FileSyscalls calls();

private:
    struct Fault {
        Call call;
        File file;
        int err;
        int times;
    };
    struct Action {
        Call call;
        File file;
        std::function<void()> run;
    };
    struct State {
        QByteArray target;
        QByteArray stateFolder;
        QList<Fault> faults;
        QList<Action> actions;
        std::map<int, File> fds;
        bool hit(Call call, File file);
        File kind(const char* path) const;
        File kindOf(int fd) const;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace larnowe::test
