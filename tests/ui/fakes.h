#pragma once

// Scripted stand-ins for the platform services, so no UI test ever waits in
// a real modal loop.

#include "fakeprint.h"
#include "platform/filedialogs.h"
#include "platform/files.h"
#include "platform/linkopener.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/posixfiles.h"
#include "platform/useractivity.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

namespace larnowe::test {

class FakeMessageBoxes final : public MessageBoxes {
public:
    struct Call {
        enum Type { Ask, General } type;
        Kind kind;
        QString text;
        Buttons buttons;
    };
    QList<Call> calls;
    QList<Button> answers;        // taken in order; None once used up
    std::function<void()> onShow; // runs while the "box" is up

    Button ask(Kind kind, const QString& text, Buttons buttons) override;
    void generalError(const QString& text) override;

    QStringList texts() const;
    void clear() { calls.clear(); }
};

class FakeFileDialogs final : public FileDialogs {
public:
    QList<Request> openRequests, saveRequests;
    QStringList openAnswers, saveAnswers; // an empty answer is a cancel
    QString openFile(const Request& request) override;
    QString saveFile(const Request& request) override;
};

// Real files, with faults injected on request.
class FaultyFileSystem final : public FileSystem {
public:
    int failOpenRead = 0; // errno for the next openRead calls while readFailures > 0
    int readFailures = 0;
    int failOpenWrite = 0; // errno for the next openWrite calls while writeOpenFailures > 0
    int writeOpenFailures = 0;
    int failWriteCall = 0;   // the Nth write() call on a writer fails (1-based), 0 = never
    int failWriteErrno = 28; // ENOSPC
    bool failCommit = false;
    long failReadAfter = -1; // a reader fails once this many bytes were delivered
    int failReadErrno = 5;   // EIO
    int openReadCalls = 0, openWriteCalls = 0;

    Result<std::unique_ptr<ReadableFile>> openRead(const QString& path) override;
    Result<std::unique_ptr<WritableFile>> openWrite(const QString& path) override;
    // The real layer beneath, on system calls of the test's choosing.
    void useSyscalls(FileSyscalls calls) { m_real = PosixFileSystem(std::move(calls)); }

private:
    PosixFileSystem m_real;
};

class FakeLinkOpener final : public LinkOpener {
public:
    QStringList links;
    void openLink(const QString& target) override { links << target; }
};

// A user who is busy until the test says otherwise: a wait ends only at
// idleNow(), so no test waits for the clock.
class FakeUserActivity final : public UserActivity {
public:
    int waits = 0; // whenIdle calls
    std::chrono::milliseconds quiet{0};
    Idle waiting;

    void whenIdle(std::chrono::milliseconds q, Idle idle) override {
        ++waits;
        quiet = q;
        waiting = std::move(idle);
    }
    void cancelWait() override { waiting = nullptr; }
    // Ends the wait, if any, as the user falling idle would.
    void idleNow() {
        if (Idle idle = std::exchange(waiting, nullptr))
            idle();
    }
};

// One of each, wired into a Platform.
struct FakePlatform {
    FakeMessageBoxes messages;
    FakeFileDialogs fileDialogs;
    FaultyFileSystem files;
    FakePrintService printer;
    FakeLinkOpener links;
    FakeUserActivity activity;
    Platform services() {
        Platform p;
        p.messages = &messages;
        p.fileDialogs = &fileDialogs;
        p.files = &files;
        p.printing = &printer;
        p.links = &links;
        p.activity = &activity;
        return p;
    }
};

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

} // namespace larnowe::test
