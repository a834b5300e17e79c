// The real file layer: bytes, atomic replacement and the flock sharing rules
// as another process sees them.

#include "fakefiles.h"
#include "fakes.h"
#include "platform/qtfiles.h"
#include "preferences/preferencesfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace larnowe;
using namespace larnowe::test;

namespace {

// A failed openWrite() sets `error` itself; after that the code comes from the writer. The `||`
// skips commit() when write() fails, and the writer is then dropped uncommitted on return.
bool writeWhole(FileSystem& fs, const QString& path, const QByteArray& bytes, int& error) {
    auto w = fs.openWrite(path, error);
    if (!w)
        return false;
    if (!w->write(bytes.constData(), std::size_t(bytes.size())) || !w->commit()) {
        error = w->lastError();
        return false;
    }
    return true;
}

// The marker text keeps a failed open apart from an empty file: a test that expects no bytes would
// otherwise pass although nothing was opened.
QByteArray readWhole(FileSystem& fs, const QString& path, int& error) {
    auto r = fs.openRead(path, error);
    if (!r)
        return "<not opened>";
    QByteArray out;
    char buf[4096];
    // The loop stops at 0 or at a negative count and returns what came before. The sign is tested,
    // so `n` has to stay signed.
    for (long n; (n = r->read(buf, sizeof buf)) > 0;)
        out.append(buf, n);
    return out;
}

// What another process gets when it reads the file: with a non-blocking
// shared flock first (as a second copy of the program does), or plainly.
struct OtherRead {
    // With the lock this is flock's own non-zero code when the lock is refused, otherwise the code
    // of the `cat` it ran.
    int exitCode;
    QByteArray bytes;
};
// flock opens the path itself, takes the lock and only then starts `cat`. Without `-n` it would
// wait for a writer held by this same thread, which cannot go on until the wait below ends.
OtherRead otherRead(const QString& path, bool withLock) {
    QProcess p;
    if (withLock)
        p.start(QStringLiteral("flock"),
                {QStringLiteral("-n"), QStringLiteral("-s"), path, QStringLiteral("cat"), path});
    else
        p.start(QStringLiteral("cat"), {path});
    p.waitForFinished(10000);
    return {p.exitCode(), p.readAllStandardOutput()};
}

// Hidden and System make leftovers such as dot files and pipes show up. Folders are not listed, so
// the `state` folder of a Scene does not count. A folder that does not exist gives an empty list,
// the same as an empty one.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// A rename over the path brings a new inode, while writing in place keeps the old one, so
// comparing before and after tells the two apart. 0 stands for a failed stat().
ino_t inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type. -1
// on failure can equal no real mode.
int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// At 22 bytes it is longer than the short texts written over it, so a file that was not cut first
// would show a tail of old bytes.
const QByteArray kOld = "old content, all of it";

using Faults = SyscallFaults;

// r.txt holding kOld in a scratch folder, with a state folder of its own
// (XDG_STATE_HOME) for the safety copies of writes in place.
struct Scene {
    // Members are built in this order and each later path needs `dir`, so it has to stay first. It
    // is also destroyed last, after the destructor body has put the environment back.
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("r.txt"));
    QString state = dir.filePath(QStringLiteral("state/larnowe"));
    Faults faults{file, state};
    // Read by the member initialiser, which runs before the constructor body overwrites the
    // variable.
    QByteArray previousStateHome = qgetenv("XDG_STATE_HOME");

    Scene() {
        // Only the variable is set. Neither `state` nor `state/larnowe` is made here, so the file
        // layer has to create both when it needs a safety copy.
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
        writeBytes(file, kOld);
    }
    // A variable that was unset before comes back empty, which the XDG rules treat the same way.
    ~Scene() { qputenv("XDG_STATE_HOME", previousStateHome); }
    // As in a folder that takes no new files (root may create them anywhere).
    void folderRefusesNewFiles() { faults.fail(Faults::Open, Faults::NewContent, EACCES); }
    QStringList copies() const { return entries(state); }
};

} // namespace

// Qt Test runs the slots in the order declared, and m_dir is shared. bytesComeBackUnchanged()
// expects its own file to be the only one there, so it has to run before the tests that leave
// pipe.txt, shared.txt or busy.txt behind.
class TestFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void bytesComeBackUnchanged_data();
    void bytesComeBackUnchanged();
    void replaceKeepsModeAndFollowsSymlink();
    void abandonedWriteLeavesOldFile_data();
    void abandonedWriteLeavesOldFile();
    void openReadFailures();
    void otherProcessLock_data();
    void otherProcessLock();
    void readerSeesBusyOrWholeWhileWriting();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void inPlaceKeepsACopyUntilTheFileIsWhole();
    void inPlaceFailureThatCannotBeUndoneKeepsTheCopy();
    void noSafetyCopyNoWritingInPlace_data();
    void noSafetyCopyNoWritingInPlace();
    void killedMidWriteInPlaceLeavesTheCopy();
    void preferencesFailedSyncIsReported();
    void asAnotherUser();

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
};

// A skip or failure here keeps the other tests from running. The child processes started by two of
// the tests pass through this function too.
void TestFiles::initTestCase() {
    QVERIFY(m_dir.isValid());
    if (!OtherProgramLock::available())
        QSKIP("flock(1) is needed to play the other program");
}

// A null `before` means that no file exists at the start; any other value is written first.
void TestFiles::bytesComeBackUnchanged_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("bytes");
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QTest::addRow("every byte value, new file") << QByteArray() << all;
    QTest::addRow("CR, LF, Ctrl-Z untouched") << QByteArray()
                                              << QByteArray("a\r\nb\nc\rd\x1a"
                                                            "e");
    // If the old length survived, 4997 of the 5000 old bytes would follow the three new ones.
    QTest::addRow("shorter over longer") << QByteArray(5000, 'o') << QByteArray("new");
    QTest::addRow("empty over something") << QByteArray("old") << QByteArray();
    // 3145735 bytes are 768 full buffers of readWhole() and 7 bytes more, so the end of the file
    // does not fall on a buffer boundary. The repeated byte is not valid UTF-8, so a pass through
    // text decoding would change it.
    QTest::addRow("large") << QByteArray("old") << QByteArray(3 * 1024 * 1024 + 7, '\xe9');
}

void TestFiles::bytesComeBackUnchanged() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, bytes);
    const QString p = path(QStringLiteral("round.bin"));
    // The rows share one path; without this a "new file" row could start with the result of an
    // earlier run.
    QFile::remove(p);
    if (!before.isNull())
        writeBytes(p, before);
    QtFileSystem fs;
    int error = 0;
    QVERIFY(writeWhole(fs, p, bytes, error));
    // Read back by the test helper first and by the layer second, so a change made in writing and
    // undone in reading cannot hide.
    QCOMPARE(readBytes(p), bytes);
    QCOMPARE(readWhole(fs, p, error), bytes);
    // Also shows that no temporary file stays in the folder after a successful commit.
    QCOMPARE(entries(m_dir.path()), QStringList{QStringLiteral("round.bin")});
}

void TestFiles::replaceKeepsModeAndFollowsSymlink() {
    const QString target = path(QStringLiteral("target.txt"));
    const QString link = path(QStringLiteral("link.txt"));
    writeBytes(target, "old");
    // 0640 is neither the 0644 a new file commonly gets under umask 022 nor the 0600 of a private
    // temporary file, so it survives only if the mode is carried over on purpose.
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
    QVERIFY(QFile::link(target, link));
    QtFileSystem fs;
    int error = 0;
    QVERIFY(writeWhole(fs, link, "new", error));
    // Renaming the new content onto the path as given would have replaced the link itself with a
    // regular file.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(target), QByteArray("new"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0640);
    QFile::remove(link);
    QFile::remove(target);
}

void TestFiles::abandonedWriteLeavesOldFile_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("failCommit");
    QTest::addRow("existing, dropped") << true << false;
    QTest::addRow("new, dropped") << false << false;
    QTest::addRow("existing, commit fails") << true << true;
}

// Covers a writer dropped without commit() and one whose commit() fails. Either way the path has
// to look as it did before openWrite(), which for a new file means that it does not exist.
void TestFiles::abandonedWriteLeavesOldFile() {
    QFETCH(bool, exists);
    QFETCH(bool, failCommit);
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("r.txt"));
    if (exists)
        writeBytes(p, "old content, all of it");
    FaultyFileSystem fs;
    fs.failCommit = failCommit;
    int error = 0;
    {
        // The inner block ends the writer's life before the checks below, because its clean-up is
        // part of what is tested.
        auto w = fs.openWrite(p, error);
        QVERIFY(w);
        QVERIFY(w->write("partial", 7));
        if (failCommit)
            QVERIFY(!w->commit());
    }
    QCOMPARE(QFileInfo::exists(p), exists);
    if (exists)
        QCOMPARE(readBytes(p), QByteArray("old content, all of it"));
    // No temporary file is left behind.
    QCOMPARE(entries(dir.path()).size(), exists ? 1 : 0);
}

// The same `error` is passed to each call, so a compared code that differs from the one before
// must have been set by that call.
void TestFiles::openReadFailures() {
    QtFileSystem fs;
    int error = 0;
    QVERIFY(!fs.openRead(path(QStringLiteral("missing.txt")), error));
    QCOMPARE(error, ENOENT);
    // A plain read-only open() accepts a folder on Linux, so the refusal has to be made by the
    // layer itself.
    QVERIFY(!fs.openRead(m_dir.path(), error));
    QCOMPARE(error, EISDIR);
    // Missing parent folders are not created on the way.
    QVERIFY(!fs.openWrite(path(QStringLiteral("no/such/folder.txt")), error));
    // A named pipe would block open() until a writer came: refused at once.
    const QString fifo = path(QStringLiteral("pipe.txt"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(!fs.openRead(fifo, error));
    QCOMPARE(error, EINVAL);
    QVERIFY(!fs.openWrite(fifo, error));
    QCOMPARE(error, EINVAL);
    QVERIFY(QFileInfo(fifo).exists()); // not replaced by a regular file
}

// `mode` is the flock option the other program uses. A shared lock leaves room for further
// readers, but a writer needs the file to itself, so canWrite is false in both rows.
void TestFiles::otherProcessLock_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("canRead");
    QTest::addColumn<bool>("canWrite");
    QTest::addRow("other writes (exclusive)") << "-x" << false << false;
    QTest::addRow("other reads (shared)") << "-s" << true << false;
}

void TestFiles::otherProcessLock() {
    QFETCH(QString, mode);
    QFETCH(bool, canRead);
    QFETCH(bool, canWrite);
    const QString p = path(QStringLiteral("shared.txt"));
    writeBytes(p, "old");
    QtFileSystem fs;
    int error = 0;
    {
        OtherProgramLock other(p, mode);
        // Checked first, since refusals prove nothing unless the other program really has its
        // lock.
        QVERIFY(other.holding());
        // The returned reader is a temporary and is gone after this check, so it does not stand in
        // the way of the write tried next.
        QCOMPARE(bool(fs.openRead(p, error)), canRead);
        if (!canRead)
            QCOMPARE(error, EWOULDBLOCK);
        QCOMPARE(writeWhole(fs, p, "new", error), canWrite);
        QCOMPARE(readBytes(p), QByteArray("old"));
        // The same open succeeds once the lock is gone, which shows that the lock alone was the
        // cause of the refusal.
        other.release();
        QVERIFY(fs.openRead(p, error));
    }
    QVERIFY(writeWhole(fs, p, "new", error));
    QCOMPARE(readBytes(p), QByteArray("new"));
}

// The new content is handed over in two parts, 10000 and then 20000 bytes, and a separate process
// looks at the file in between and after the commit.
void TestFiles::readerSeesBusyOrWholeWhileWriting() {
    const QString p = path(QStringLiteral("busy.txt"));
    const QByteArray old(20000, 'o');
    const QByteArray fresh(30000, 'n');
    writeBytes(p, old);
    QtFileSystem fs;
    int error = 0;
    auto w = fs.openWrite(p, error);
    QVERIFY(w);
    QVERIFY(w->write(fresh.constData(), 10000));
    // Half-way: a reader that respects the locks is told the file is busy,
    // one that does not still gets the old file whole.
    const OtherRead locked = otherRead(p, true);
    // flock gives up before it starts `cat`, hence a non-zero code and no output at all.
    QVERIFY(locked.exitCode != 0);
    QVERIFY(locked.bytes.isEmpty());
    QCOMPARE(otherRead(p, false).bytes, old);
    QVERIFY(w->write(fresh.constData() + 10000, std::size_t(fresh.size() - 10000)));
    QVERIFY(w->commit());
    // The writer is still alive here: commit() alone has to let readers in, and destroying the
    // writer afterwards must not change what they see.
    const OtherRead after = otherRead(p, true);
    QCOMPARE(after.exitCode, 0);
    QCOMPARE(after.bytes, fresh);
    w.reset();
    QCOMPARE(otherRead(p, true).bytes, fresh);
}

// Gives eight rows, four faults for each way of saving. "Beside" puts the new content in a file of
// its own, "in place" overwrites the target. The enum travels as an int and is cast back in the
// test.
void TestFiles::failedWriteKeepsTheOldFile_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("err");
    for (bool inPlace : {false, true}) {
        const char* how = inPlace ? "in place" : "beside";
        QTest::addRow("%s: sync fails (EIO)", how) << inPlace << int(Faults::Sync) << EIO;
        QTest::addRow("%s: sync fails (ENOSPC)", how) << inPlace << int(Faults::Sync) << ENOSPC;
        QTest::addRow("%s: close fails", how) << inPlace << int(Faults::Close) << EIO;
        QTest::addRow("%s: write fails", how) << inPlace << int(Faults::Write) << ENOSPC;
    }
}

// Whatever step fails, the write reports it and the old file is whole; once
// the old content is back in place, its safety copy goes.
void TestFiles::failedWriteKeepsTheOldFile() {
    QFETCH(bool, inPlace);
    QFETCH(int, call);
    QFETCH(int, err);
    Scene s;
    // This fault and the one below are armed together: the first forces the save in place, the
    // second breaks one step of it.
    if (inPlace)
        s.folderRefusesNewFiles();
    // The count of 1 uses the fault up on its first hit. In place, putting the old content back
    // needs the same calls on the same file, so a lasting fault would make the undo fail as well.
    s.faults.fail(Faults::Call(call), inPlace ? Faults::Target : Faults::NewContent, err, 1);
    const ino_t before = inode(s.file);
    QtFileSystem fs(s.faults.calls());
    int error = 0;
    auto w = fs.openWrite(s.file, error);
    QVERIFY(w);
    const QByteArray fresh = "new";
    // Which of the two calls reports the fault depends on the row; the test only asks that one of
    // them does.
    QVERIFY(!(w->write(fresh.constData(), std::size_t(fresh.size())) && w->commit()));
    // The code must be that of the first failure and not of anything done while undoing it.
    QCOMPARE(w->lastError(), err);
    w->cancel();
    // An empty path says that no safety copy was left for the user to look after.
    QCOMPARE(w->keptCopy(), QString());
    w.reset();
    QCOMPARE(readBytes(s.file), kOld);
    // Holds both ways: beside, the rename never took place; in place, the old bytes went back into
    // the same file.
    QCOMPARE(inode(s.file), before);
    QCOMPARE(entries(s.dir.path()), QStringList{QStringLiteral("r.txt")});
    QCOMPARE(s.copies(), QStringList());
}

void TestFiles::inPlaceKeepsACopyUntilTheFileIsWhole() {
    Scene s;
    s.folderRefusesNewFiles();
    const ino_t before = inode(s.file);
    QtFileSystem fs(s.faults.calls());
    int error = 0;
    auto w = fs.openWrite(s.file, error);
    QVERIFY(w);
    // The file is compared right after this call, so the four bytes must have reached it and the
    // 22 old ones must have been cut away already.
    QVERIFY(w->write("half", 4));

    // Mid-write the file is torn, and the old content is safe elsewhere.
    QCOMPARE(readBytes(s.file), QByteArray("half"));
    const QStringList copies = s.copies();
    QCOMPARE(copies.size(), 1);
    // A copy is named after the full path it belongs to: /tmp/x/r.txt gives a name that starts
    // with %tmp%x%r.txt~. What follows the tilde is left open here.
    QString encoded = QFileInfo(s.file).absoluteFilePath();
    encoded.replace(u'/', u'%');
    QVERIFY2(copies[0].startsWith(encoded + u'~'), qPrintable(copies[0]));
    const QString copy = QDir(s.state).filePath(copies[0]);
    QCOMPARE(readBytes(copy), kOld);
    // The copy holds the user's text, so neither it nor the two folders above it may be open to
    // others.
    QCOMPARE(modeOf(copy), 0600);
    QCOMPARE(modeOf(s.state), 0700);
    QCOMPARE(modeOf(s.dir.filePath(QStringLiteral("state"))), 0700);

    // Continues after the first four bytes: 4 + 10 gives the 14 bytes expected below.
    QVERIFY(w->write(" and whole", 10));
    QVERIFY(w->commit());
    QCOMPARE(readBytes(s.file), QByteArray("half and whole"));
    QCOMPARE(inode(s.file), before);
    // The copy goes with a successful commit(), not only when the writer is destroyed.
    QCOMPARE(s.copies(), QStringList());
}

void TestFiles::inPlaceFailureThatCannotBeUndoneKeepsTheCopy() {
    Scene s;
    s.folderRefusesNewFiles();
    // Without a count the fault stays, so the write that should restore the old content fails too.
    s.faults.fail(Faults::Write, Faults::Target, ENOSPC); // the device stays full
    QtFileSystem fs(s.faults.calls());
    int error = 0;
    auto w = fs.openWrite(s.file, error);
    QVERIFY(w);
    QVERIFY(!w->write("new", 3));
    // After a failed write, commit() has to refuse as well, or a torn file would be reported as
    // saved.
    QVERIFY(!w->commit());
    QCOMPARE(w->lastError(), ENOSPC);
    // Taken before reset(), because only the writer knows the path.
    const QString kept = w->keptCopy();
    w.reset();
    QCOMPARE(readBytes(s.file), QByteArray()); // what the full device left
    QCOMPARE(QFileInfo(kept).absolutePath(), QFileInfo(s.state).absoluteFilePath());
    QCOMPARE(readBytes(kept), kOld);
}

void TestFiles::noSafetyCopyNoWritingInPlace_data() {
    QTest::addColumn<QString>("fault");
    QTest::addRow("state folder cannot be made") << "folder";
    QTest::addRow("copy cannot be created") << "open";
    QTest::addRow("copy cannot be written") << "write";
    QTest::addRow("copy cannot be synced") << "sync";
    QTest::addRow("copy cannot be closed") << "close";
}

// In place the old bytes are lost as soon as the file is cut, so openWrite() has to refuse before
// touching it unless a complete copy is stored. When the sync or close of the copy fails, its file
// already exists and has to be removed again.
void TestFiles::noSafetyCopyNoWritingInPlace() {
    QFETCH(QString, fault);
    Scene s;
    s.folderRefusesNewFiles();
    if (fault == "folder") {
        // Not even root makes a folder below a file; HOME is not tried instead.
        writeBytes(s.dir.filePath(QStringLiteral("plain")), "x");
        // The state folder would now lie below a regular file, where no folder can be made.
        // Scene's destructor restores the variable.
        qputenv("XDG_STATE_HOME", QFile::encodeName(s.dir.filePath(QStringLiteral("plain"))));
    } else {
        const Faults::Call call = fault == "open"    ? Faults::Open
                                  : fault == "write" ? Faults::Write
                                  : fault == "sync"  ? Faults::Sync
                                                     : Faults::Close;
        s.faults.fail(call, Faults::SafetyCopy, EIO);
    }
    QtFileSystem fs(s.faults.calls());
    int error = 0;
    QVERIFY(!fs.openWrite(s.file, error));
    // No exact code is asked for, since the folder row fails for a reason of its own and not by
    // the injected EIO.
    QVERIFY(error != 0);
    QCOMPARE(readBytes(s.file), kOld);
    QCOMPARE(s.copies(), QStringList());
}

// The copy must outlive a crash in the middle of the write: a child process
// writes in place and is killed half-way.
void TestFiles::killedMidWriteInPlaceLeavesTheCopy() {
    // The function plays both parts. With this variable set it is the child and writes to the file
    // named there; otherwise it is the parent, which starts the same program again.
    const QByteArray childFile = qgetenv("LARNOWE_KILL_MIDWRITE");
    if (!childFile.isEmpty()) {
        const QString file = QString::fromLocal8Bit(childFile);
        // Built by hand because a Scene would make a new folder and point XDG_STATE_HOME at it.
        // The second path has to match the parent's `state`, or the parent would look for the copy
        // elsewhere.
        Faults faults(file, QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME")) + "/larnowe");
        faults.fail(Faults::Open, Faults::NewContent, EACCES);
        QtFileSystem fs(faults.calls());
        int error = 0;
        auto w = fs.openWrite(file, error);
        QVERIFY(w);
        // SIGKILL cannot be caught, so no destructor runs after this write and nothing gets the
        // chance to restore the file or remove the copy.
        QVERIFY(w->write("half", 4));
        ::raise(SIGKILL);
        return;
    }
    Scene s;
    QProcess child;
    // Copied after the Scene is built, so the child inherits the XDG_STATE_HOME set there.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LARNOWE_KILL_MIDWRITE"), s.file);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                 QStringLiteral("killedMidWriteInPlaceLeavesTheCopy")});
    QVERIFY(child.waitForFinished(20000));
    // Death by a signal counts as a crash. A check that fails in the child ends it normally
    // instead, and its log is then shown here.
    QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAll().constData());
    QCOMPARE(readBytes(s.file), QByteArray("half"));
    const QStringList copies = s.copies();
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readBytes(QDir(s.state).filePath(copies[0])), kOld);
}

// larn.ini is written through the same layer, with the same checks.
void TestFiles::preferencesFailedSyncIsReported() {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // SavePreferences() is given no path; the file is found by its bare name in the current
    // folder.
    QDir::setCurrent(dir.path());
    writeBytes(QStringLiteral("larn.ini"), "010");
    Faults faults(dir.filePath(QStringLiteral("larn.ini")), dir.filePath(QStringLiteral("state")));
    faults.fail(Faults::Sync, Faults::NewContent, EIO);
    QtFileSystem fs(faults.calls());
    FakeMessageBoxes boxes;
    const bool saved = SavePreferences(fs, boxes, true, true, true);
    const QByteArray after = readBytes(QStringLiteral("larn.ini"));
    const QStringList left = entries(dir.path());
    // Results are gathered above and the folder is put back before the first check, because a
    // failed check returns at once and would leave later tests in a folder that is being deleted.
    QDir::setCurrent(previous);
    QVERIFY(!saved);
    // EIO is 5 on Linux.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("I/O error 5")});
    QCOMPARE(int(boxes.calls[0].type), int(FakeMessageBoxes::Call::General));
    QCOMPARE(after, QByteArray("010"));
    QCOMPARE(left, QStringList{QStringLiteral("larn.ini")});
}

// Root ignores permissions, so these run as nobody in a child process.
// A folder the user may not create files in, holding a file the user may
// write: the save goes in place, and a failed one puts the old content back.
// A read-only file in a folder the user may write is not replaced.
void TestFiles::asAnotherUser() {
    // Set only for the child, which runs as nobody and does the saving; the parent prepares the
    // files as root and checks them afterwards.
    const QByteArray childDir = qgetenv("LARNOWE_INPLACE_DIR");
    if (!childDir.isEmpty()) {
        const QString p = QString::fromLocal8Bit(childDir) + QStringLiteral("/r.txt");
        QtFileSystem real;
        int error = 0;
        QVERIFY(writeWhole(real, p, "saved in place", error));
        QCOMPARE(readBytes(p), QByteArray("saved in place"));
        FaultyFileSystem faulty;
        // The first write goes through and the second fails, so the file is already torn when the
        // old content has to come back.
        faulty.failWriteCall = 2;
        {
            auto w = faulty.openWrite(p, error);
            QVERIFY(w);
            QVERIFY(w->write("partial", 7));
            QVERIFY(!w->write("more", 4));
            QVERIFY(!w->commit());
        }
        QCOMPARE(readBytes(p), QByteArray("saved in place"));
        // Both writes ended with the file whole: no safety copy is left.
        QCOMPARE(entries(QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME")) + "/larnowe"),
                 QStringList());
        const QString readOnly = QString::fromLocal8Bit(childDir) + QStringLiteral("/open/ro.txt");
        QVERIFY(!real.openWrite(readOnly, error));
        QCOMPARE(readBytes(readOnly), QByteArray("old"));
        return;
    }
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
        QSKIP("needs root and runuser to write as another user");
    // Not a QTemporaryDir, which only its owner may enter. The process number keeps runs at the
    // same time apart.
    const QString folder = QStringLiteral("/tmp/larnowe-inplace-%1").arg(::getpid());
    QVERIFY(QDir().mkpath(folder));
    const QString p = folder + QStringLiteral("/r.txt");
    writeBytes(p, "old");
    // Modes are set explicitly because the umask would narrow them. With 0755 nobody can enter the
    // folder but create nothing in it, while 0666 lets it write r.txt.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(p).constData(), 0666) == 0);
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/open")));
    // Here a new file could be created and renamed over ro.txt in spite of its 0444, so the
    // refusal has to come from the layer respecting the file's own mode.
    QVERIFY(::chmod(QFile::encodeName(folder + QStringLiteral("/open")).constData(), 0777) == 0);
    writeBytes(folder + QStringLiteral("/open/ro.txt"), "old");
    QVERIFY(::chmod(QFile::encodeName(folder + QStringLiteral("/open/ro.txt")).constData(), 0444) ==
            0);
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(p).constData(), &before), 0);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LARNOWE_INPLACE_DIR"), folder);
    // nobody's home does not exist: the safety copies go where nobody may write.
    const QString state = QStringLiteral("/tmp/larnowe-inplace-state-%1").arg(::getpid());
    env.insert(QStringLiteral("XDG_STATE_HOME"), state);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // `--` ends runuser's options, so that what follows is the test program and its arguments.
    child.start(QStringLiteral("runuser"),
                {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("-platform"),
                 QStringLiteral("offscreen"), QStringLiteral("asAnotherUser")});
    QVERIFY(child.waitForFinished(20000));
    const QByteArray log = child.readAll();
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(p).constData(), &after), 0);
    const QByteArray content = readBytes(p);
    // Both folders are removed before the remaining checks, since a failed one returns and would
    // leave them in /tmp.
    QDir(folder).removeRecursively();
    QDir(state).removeRecursively();
    // A Qt Test program exits with the number of failed tests, so 0 means that the child's checks
    // all held.
    QVERIFY2(child.exitCode() == 0, log.constData());
    QCOMPARE(content, QByteArray("saved in place"));
    QCOMPARE(after.st_ino, before.st_ino);
}

// The generated main() also understands the function name and -platform that the child runs are
// started with.
QTEST_MAIN(TestFiles)
#include "tst_files.moc"
