// The real file layer: bytes, atomic replacement and the flock sharing rules
// as another process sees them.

#include "core/preferences.h"
#include "fakefiles.h"
#include "fakes.h"
#include "platform/posixfiles.h"
#include "platform/tooltips.h"
#include "preferences/displaytoggles.h"
#include "preferences/preferencesfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace larnowe;
using namespace larnowe::test;

namespace {

// The writer, or null where the file did not open.
std::unique_ptr<WritableFile> writer(Result<std::unique_ptr<WritableFile>> opened) {
    // Takes the pointer out of the result and drops the error, so a test that needs the error code
    // has to keep the result itself. Null lets the caller state the failure with a plain
    // QVERIFY(w).
    return opened ? std::move(*opened) : nullptr;
}

// Opens, writes and commits in one go. On a refused open, error holds the code from openWrite;
// otherwise it holds the code from commit. The writer is destroyed on return, so whatever it still
// holds is released before the caller looks at the file or the folder.
bool writeWhole(FileSystem& fs, const QString& path, const QByteArray& bytes, int& error) {
    auto w = fs.openWrite(path);
    error = w.error();
    if (!w)
        return false;
    (*w)->write(bytes.constData(), std::size_t(bytes.size())); // commit() tells of a failure
    const Status done = (*w)->commit();
    error = done.error();
    return done.ok();
}

// Reads in chunks until read() returns zero or less. A refused open returns a marker text, so it
// cannot be taken for an empty file, which gives an empty array. Only the open sets error; a read
// that fails part way shows up as short content in the caller's comparison.
QByteArray readWhole(FileSystem& fs, const QString& path, int& error) {
    auto r = fs.openRead(path);
    error = r.error();
    if (!r)
        return "<not opened>";
    QByteArray out;
    char buf[4096];
    for (long n; (n = (*r)->read(buf, sizeof buf)) > 0;)
        out.append(buf, n);
    return out;
}

// What another process gets when it reads the file: with a non-blocking
// shared flock first (as a second copy of the program does), or plainly.
struct OtherRead {
    int exitCode;
    QByteArray bytes;
};
// With the lock, flock(1) takes a shared lock on the path and then starts cat. With -n it does not
// wait: if a writer holds the file it exits non-zero and cat does not run, so a busy file shows as
// a failing exit code with no bytes. Without the lock, cat reads whatever the name leads to at
// that moment.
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

// Hidden and System are asked for so that a leftover with a leading dot, or a special file such as
// a pipe, is seen too; folders are left out. The list comes sorted by name, so tests may compare
// it with a fixed order. A folder that does not exist gives an empty list.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Follows links and keeps the set-ID and sticky bits along with the permissions. A failed stat
// gives -1, which no real mode equals, so a missing file fails the comparison.
int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

const QByteArray kOld = "old content, all of it";

using Faults = SyscallFaults;

// r.txt holding kOld in a scratch folder, with a state folder of its own
// (XDG_STATE_HOME) for the safety copies of writes in place.
struct Scene {
    // The order of these members matters: file and state are built from dir, and faults from both
    // of them, so dir has to be initialised first. Being first, it is also destroyed last, after
    // the destructor body has put the environment back.
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("r.txt"));
    QString state = dir.filePath(QStringLiteral("state/larnowe"));
    Faults faults{file, state};
    // Read in the member initialiser, which runs before the constructor body overwrites the
    // variable.
    QByteArray previousStateHome = qgetenv("XDG_STATE_HOME");

    Scene() {
        // Names the parent of the state folder; the larnowe part below it is added by the code
        // under test. Neither folder is made here, so the first write in place has to create both,
        // and a test can check the modes they were given.
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
        writeBytes(file, kOld);
    }
    ~Scene() { qputenv("XDG_STATE_HOME", previousStateHome); }
    // As in a folder that takes no new files (root may create them anywhere).
    void folderRefusesNewFiles() { faults.fail(Faults::Open, Faults::NewContent, EACCES); }
    // Everything in the state folder: safety copies and their notes.
    QStringList copies() const { return entries(state); }
    // The one safety copy there (not its note), or empty.
    QString copy() const {
        // The pattern wants exactly six characters after a tilde, so a name like "x~abcdef"
        // matches and its note "x~abcdef.note" does not. With no match or with several the result
        // is empty, so a test that expects one copy fails instead of picking one of them.
        const QStringList found = QDir(state).entryList({QStringLiteral("*~??????")}, QDir::Files);
        return found.size() == 1 ? QDir(state).filePath(found[0]) : QString();
    }
};

// A child process that writes s.file the way `how` says and is killed on
// the way (LARNOWE_KILL_WRITE, run from initTestCase):
//   beside   half of the new content written beside the file
//   inPlace  half of it written in place
//   written  in place, all of it written, killed as the file is synced
//   copying  in place, killed while the safety copy is made
bool killWriter(const Scene& s, const QString& how) {
    QProcess child;
    // The child inherits XDG_STATE_HOME as the Scene set it, which is how its safety copies end up
    // in s.state. The Scene must therefore be alive while this runs.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child is killed before it can remove its own temporary folder.
    QTemporaryDir childTemp;
    // The child's own m_dir is made below this folder. The parent owns childTemp and removes it on
    // return, with whatever the killed child left in it.
    env.insert(QStringLiteral("TMPDIR"), childTemp.path());
    env.insert(QStringLiteral("LARNOWE_KILL_WRITE"), how);
    env.insert(QStringLiteral("LARNOWE_KILL_FILE"), s.file);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The program starts itself again with the name of one test. That test's body is not reached,
    // because initTestCase hands over to killedWriterChild first, but the name has to be one that
    // exists.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                 QStringLiteral("openReadFailures")}); // initTestCase runs first
    // Death by a signal is reported as CrashExit, and that is the one outcome counted as success.
    // A child that ends normally or outlasts the 20 seconds gives false, with its output printed
    // to show why.
    if (child.waitForFinished(20000) && child.exitStatus() == QProcess::CrashExit)
        return true;
    qWarning("%s", child.readAll().constData());
    return false;
}

void killedWriterChild(const QString& how, const QString& file) {
    // Builds the same state path as Scene::state from the inherited variable, so that the safety
    // copy is recognised as one when the "copying" hook is set.
    Faults faults(file, QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME")) + "/larnowe");
    // Refusing the new file beside the target is what drives the write in place. "beside" leaves
    // that open alone, so its content goes to a new file.
    if (how != QLatin1String("beside"))
        faults.fail(Faults::Open, Faults::NewContent, EACCES);
    // SIGKILL cannot be caught, so no destructor or cleanup code runs after it. What remains on
    // disk is what a real crash of the process would leave.
    const auto die = [] { ::raise(SIGKILL); };
    if (how == QLatin1String("written"))
        faults.onCall(Faults::Sync, Faults::Target, die);
    if (how == QLatin1String("copying"))
        faults.onCall(Faults::Sync, Faults::SafetyCopy, die);
    PosixFileSystem fs(faults.calls());
    auto w = writer(fs.openWrite(file));
    // How the four cases run: "copying" dies inside openWrite, where the safety copy is synced.
    // "beside" and "inPlace" write the four bytes of "half", fail the test for "written" and die
    // below. "written" goes on to "half and the rest" and dies in commit, when the target is
    // synced.
    if (w && w->write("half", 4) && how == QLatin1String("written") &&
        w->write(" and the rest", 13))
        (void)w->commit();
    die();
}

bool isRoot() {
    return ::geteuid() == 0;
}

// Another user may not enter the build tree (root's home is 0700): it runs a
// copy of this program from a folder in /tmp. Empty when the copy fails.
QString reachableCopyOfThisProgram(const QTemporaryDir& bin) {
    // QTemporaryDir makes its folder for the owner alone, so it is opened to 0755 before another
    // user can reach the program in it. The caller must keep bin alive until the child has ended,
    // since destroying it removes the program.
    QString program = bin.filePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (!bin.isValid() || ::chmod(QFile::encodeName(bin.path()).constData(), 0755) != 0 ||
        !QFile::copy(QCoreApplication::applicationFilePath(), program) ||
        ::chmod(QFile::encodeName(program).constData(), 0755) != 0)
        return {};
    return program;
}

// Uses lstat, so for a link it describes the link and not its target, unlike modeOf. If the call
// fails, the zeroed struct is returned.
struct stat statOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Stands in for the window's menu state: loadPreferences gets something to set and query without
// any user interface.
struct FakeDisplayToggles final : DisplayToggles {
    DisplayPreferences now;
    void setShown(DisplayOption option, bool on) override { now[option] = on; }
    bool shown(DisplayOption option) const override { return now[option]; }
};

// nobody, as someone else who owns files here.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// All of a file a reader sees but its bytes, as this process sees it.
struct Looks {
    int mode = -1;
    uid_t owner = 0;
    gid_t group = 0;
    // A map sorted by name, so the order in which the kernel lists the attributes has no effect on
    // the comparison.
    std::map<std::string, QByteArray> attributes;
    bool operator==(const Looks&) const = default;
};

// Takes mode, owner, group and extended attributes without following a link at the path. Tests
// call it before and after a save and compare the two results. ACLs are covered as well, since
// Linux exposes them as system.posix_acl_* attributes.
Looks looksOf(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const struct stat st = statOf(path);
    Looks out{int(st.st_mode & 07777), st.st_uid, st.st_gid, {}};
    char names[4096];
    const ssize_t n = ::llistxattr(native.constData(), names, sizeof names);
    // The kernel returns the names as one run of NUL-terminated strings, so each step is the
    // length of the name plus one. For "user.a" and "user.b", n is 14 and at takes the values 0
    // and 7. On an error n is -1 and the loop is not entered.
    for (ssize_t at = 0; at < n; at += ssize_t(std::strlen(names + at)) + 1) {
        char value[4096];
        const ssize_t size = ::lgetxattr(native.constData(), names + at, value, sizeof value);
        // A value that cannot be read gives -1 and is stored as empty. The name is still recorded,
        // so an attribute that disappears in a save is noticed either way.
        out.attributes[names + at] = QByteArray(value, int(std::max<ssize_t>(size, 0)));
    }
    return out;
}

// QTest calls this to print both sides when a QCOMPARE of two Looks fails, and frees the text with
// delete[], hence qstrdup. The mode is in octal, and attribute values are in hex because an ACL is
// binary.
char* toString(const Looks& l) {
    QByteArray text = QByteArray::number(l.mode, 8) + ' ' + QByteArray::number(l.owner) + ':' +
                      QByteArray::number(l.group);
    for (const auto& [name, value] : l.attributes)
        text += ' ' + QByteArray(name.c_str()) + '=' + value.toHex();
    return qstrdup(text.constData());
}

// Flags of 0 create the attribute or replace its value. False usually means that the file system
// or the user's rights do not allow it, and the callers then skip the case or leave it out.
bool setAttribute(const QString& path, const char* name, const QByteArray& value) {
    return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(),
                      std::size_t(value.size()), 0) == 0;
}

// An ACL in the kernel's own form (what setfacl sets): a version, then each
// entry's tag, permissions and id, in the kernel's order.
struct AclEntry {
    std::uint16_t tag, perm;
    std::uint32_t id;
};
// Writes the fields byte by byte, lowest byte first, so the result does not depend on the
// machine's byte order or on struct padding. The header takes 4 bytes and an entry 2 + 2 + 4, so
// the five entries used below give 4 + 5 * 8 = 44 bytes.
QByteArray aclOf(std::initializer_list<AclEntry> entries) {
    QByteArray out;
    // The type of the argument decides how many bytes go out: a uint16_t of 0x10 becomes 10 00, a
    // uint32_t of 2 becomes 02 00 00 00. That is why the version is cast explicitly.
    const auto put = [&](auto value) {
        for (std::size_t i = 0; i < sizeof value; ++i)
            out.append(char((value >> (8 * i)) & 0xff));
    };
    put(std::uint32_t(2));
    for (const AclEntry& e : entries) {
        put(e.tag);
        put(e.perm);
        put(e.id);
    }
    return out;
}
constexpr std::uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10,
                        kOther = 0x20;
// The id field of entries that name no particular user or group.
constexpr std::uint32_t kNoId = 0xffffffff;

} // namespace

// QTest runs the slots in the order they are declared, and here the order matters.
// bytesComeBackUnchanged expects its own file to be alone in the shared m_dir, while later tests
// leave pipe.txt, shared.txt and busy.txt there, so it has to stay ahead of them. Tests that need
// a known folder make their own, mostly through Scene.
class TestPosixFiles : public QObject {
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
    void killedMidWriteLeavesNothingBeside();
    void withoutUnnamedFilesANamedOneServes_data();
    void withoutUnnamedFilesANamedOneServes();
    void preferencesFailedSyncIsReported();
    void preferencesInPlaceFailure_data();
    void preferencesInPlaceFailure();
    void asAnotherUser();
    void replaceKeepsTheOwner_data();
    void replaceKeepsTheOwner();
    void replaceCarriesOverWhatReadersSee_data();
    void replaceCarriesOverWhatReadersSee();
    void carriesOverAsAnotherUser();
    void linksFollowedAsTheKernelWould_data();
    void linksFollowedAsTheKernelWould();
    void plantedPreferencesLinkIsNotFollowed();
    void stateFolderMustBePrivate_data();
    void stateFolderMustBePrivate();
    void interruptedInPlaceSaveIsPutRight_data();
    void interruptedInPlaceSaveIsPutRight();
    void repairLeavesAWriteUnderWay();

private:
    // One folder for the whole run, shared by the tests that call path(). Files left in it are
    // visible to the tests that follow.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
};

void TestPosixFiles::initTestCase() {
    // In a child started by killWriter this call does not return. It comes ahead of the checks
    // below so that the child does its write whatever they would decide.
    if (const QByteArray how = qgetenv("LARNOWE_KILL_WRITE"); !how.isEmpty())
        killedWriterChild(QString::fromLatin1(how), qEnvironmentVariable("LARNOWE_KILL_FILE"));
    QVERIFY(m_dir.isValid());
    // A skip in initTestCase skips the whole run, including tests that do not use the lock
    // themselves.
    if (!OtherProgramLock::available())
        QSKIP("flock(1) is needed to play the other program");
}

void TestPosixFiles::bytesComeBackUnchanged_data() {
    // A null array means that no file exists beforehand, which is not the same as an existing
    // empty one; the test tells them apart with isNull().
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("bytes");
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QTest::addRow("every byte value, new file") << QByteArray() << all;
    // The literal is split after \x1a because a hex escape takes in as many hex digits as follow:
    // joined, the "e" would become part of the number.
    QTest::addRow("CR, LF, Ctrl-Z untouched") << QByteArray()
                                              << QByteArray("a\r\nb\nc\rd\x1a"
                                                            "e");
    QTest::addRow("shorter over longer") << QByteArray(5000, 'o') << QByteArray("new");
    QTest::addRow("empty over something") << QByteArray("old") << QByteArray();
    // The 7 extra bytes keep the size off a multiple of readWhole's 4096-byte buffer: 768 full
    // reads and then a short one of 7 bytes. It also makes write() deal with several megabytes in
    // one call.
    QTest::addRow("large") << QByteArray("old") << QByteArray(3 * 1024 * 1024 + 7, '\xe9');
}

void TestPosixFiles::bytesComeBackUnchanged() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, bytes);
    const QString p = path(QStringLiteral("round.bin"));
    // The previous row leaves round.bin behind, so it is removed to give rows without a "before" a
    // truly new file.
    QFile::remove(p);
    if (!before.isNull())
        writeBytes(p, before);
    PosixFileSystem fs;
    int error = 0;
    QVERIFY(writeWhole(fs, p, bytes, error));
    // Checked twice: first with the test's own reader, then through openRead, so an error that
    // writing and reading share cannot cancel itself out. The listing after that shows that no
    // temporary file stayed beside the result.
    QCOMPARE(readBytes(p), bytes);
    QCOMPARE(readWhole(fs, p, error), bytes);
    QCOMPARE(entries(m_dir.path()), QStringList{QStringLiteral("round.bin")});
}

void TestPosixFiles::replaceKeepsModeAndFollowsSymlink() {
    const QString target = path(QStringLiteral("target.txt"));
    const QString link = path(QStringLiteral("link.txt"));
    writeBytes(target, "old");
    // With the usual umask of 022 a new file would get 0644, so finding 0640 afterwards shows that
    // the mode was carried over from the old file.
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
    QVERIFY(QFile::link(target, link));
    PosixFileSystem fs;
    int error = 0;
    // The save is asked for through the link. A replacement that renamed over the given name would
    // turn the link into a regular file and leave target.txt with its old content; the checks
    // below rule out both.
    QVERIFY(writeWhole(fs, link, "new", error));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(target), QByteArray("new"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0640);
    QFile::remove(link);
    QFile::remove(target);
}

void TestPosixFiles::abandonedWriteLeavesOldFile_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("failCommit");
    QTest::addRow("existing, dropped") << true << false;
    QTest::addRow("new, dropped") << false << false;
    QTest::addRow("existing, commit fails") << true << true;
}

void TestPosixFiles::abandonedWriteLeavesOldFile() {
    QFETCH(bool, exists);
    QFETCH(bool, failCommit);
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("r.txt"));
    if (exists)
        writeBytes(p, "old content, all of it");
    FaultyFileSystem fs;
    fs.failCommit = failCommit;
    {
        // The writer lives in this block only, so leaving it is what abandons the write: in the
        // "dropped" rows commit is not called at all, and in the last row it has already failed.
        // The checks after the block see what the destructor left.
        auto w = writer(fs.openWrite(p));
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

// killWriter passes the name of this test to its child process, so a new name here has to be
// changed there as well.
void TestPosixFiles::openReadFailures() {
    PosixFileSystem fs;
    QCOMPARE(fs.openRead(path(QStringLiteral("missing.txt"))).error(), ENOENT);
    QCOMPARE(fs.openRead(m_dir.path()).error(), EISDIR);
    QVERIFY(!fs.openWrite(path(QStringLiteral("no/such/folder.txt"))));
    // A named pipe would block open() until a writer came: refused at once.
    const QString fifo = path(QStringLiteral("pipe.txt"));
    // Nobody opens the other end of the pipe, so an open that waited would hang the test instead
    // of failing it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(fs.openRead(fifo).error(), EINVAL);
    QCOMPARE(fs.openWrite(fifo).error(), EINVAL);
    QVERIFY(QFileInfo(fifo).exists()); // not replaced by a regular file
}

void TestPosixFiles::otherProcessLock_data() {
    // The mode is the option handed to flock(1). An exclusive lock keeps out readers and writers;
    // a shared one lets further readers in but still stops a writer, so canWrite is false in both
    // rows.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("canRead");
    QTest::addColumn<bool>("canWrite");
    QTest::addRow("other writes (exclusive)") << "-x" << false << false;
    QTest::addRow("other reads (shared)") << "-s" << true << false;
}

void TestPosixFiles::otherProcessLock() {
    QFETCH(QString, mode);
    QFETCH(bool, canRead);
    QFETCH(bool, canWrite);
    const QString p = path(QStringLiteral("shared.txt"));
    writeBytes(p, "old");
    PosixFileSystem fs;
    int error = 0;
    {
        OtherProgramLock other(p, mode);
        QVERIFY(other.holding());
        // In the shared row this reader stays open until the block ends, next to the other
        // program's lock. The write after the block needs it gone, so the closing brace matters as
        // much as other.release().
        const auto read = fs.openRead(p);
        QCOMPARE(read.ok(), canRead);
        // EWOULDBLOCK shows that the lock was tried without waiting: a busy file is refused at
        // once and does not stall the program.
        if (!canRead)
            QCOMPARE(read.error(), EWOULDBLOCK);
        QCOMPARE(writeWhole(fs, p, "new", error), canWrite);
        QCOMPARE(readBytes(p), QByteArray("old"));
        other.release();
        QVERIFY(fs.openRead(p));
    }
    QVERIFY(writeWhole(fs, p, "new", error));
    QCOMPARE(readBytes(p), QByteArray("new"));
}

void TestPosixFiles::readerSeesBusyOrWholeWhileWriting() {
    const QString p = path(QStringLiteral("busy.txt"));
    // Old and new content differ in both length and letter, so a mixture or a cut-off file cannot
    // pass for either of them.
    const QByteArray old(20000, 'o');
    const QByteArray fresh(30000, 'n');
    writeBytes(p, old);
    PosixFileSystem fs;
    auto w = writer(fs.openWrite(p));
    QVERIFY(w);
    QVERIFY(w->write(fresh.constData(), 10000));
    // Half-way: a reader that respects the locks is told the file is busy,
    // one that does not still gets the old file whole.
    const OtherRead locked = otherRead(p, true);
    QVERIFY(locked.exitCode != 0);
    QVERIFY(locked.bytes.isEmpty());
    QCOMPARE(otherRead(p, false).bytes, old);
    QVERIFY(w->write(fresh.constData() + 10000, std::size_t(fresh.size() - 10000)));
    QVERIFY(w->commit().ok());
    // The writer object still exists here. Once commit has succeeded, a reader that takes the lock
    // must get in and see the new content, without waiting for the writer to be destroyed.
    // Dropping it afterwards must not undo the save, which the last line checks.
    const OtherRead after = otherRead(p, true);
    QCOMPARE(after.exitCode, 0);
    QCOMPARE(after.bytes, fresh);
    w.reset();
    QCOMPARE(otherRead(p, true).bytes, fresh);
}

void TestPosixFiles::failedWriteKeepsTheOldFile_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("err");
    // Gives eight rows, four failing calls for each of the two ways to write. Naming and renaming
    // the new file happen only when writing beside, so those two are added once after the loop.
    for (bool inPlace : {false, true}) {
        const char* how = inPlace ? "in place" : "beside";
        QTest::addRow("%s: sync fails (EIO)", how) << inPlace << int(Faults::Sync) << EIO;
        QTest::addRow("%s: sync fails (ENOSPC)", how) << inPlace << int(Faults::Sync) << ENOSPC;
        QTest::addRow("%s: close fails", how) << inPlace << int(Faults::Close) << EIO;
        QTest::addRow("%s: write fails", how) << inPlace << int(Faults::Write) << ENOSPC;
    }
    QTest::addRow("beside: naming the new file fails") << false << int(Faults::Link) << EIO;
    QTest::addRow("beside: the rename fails") << false << int(Faults::Rename) << EIO;
}

// Whatever step fails, the write reports it and the old file is whole; once
// the old content is back in place, its safety copy goes.
void TestPosixFiles::failedWriteKeepsTheOldFile() {
    QFETCH(bool, inPlace);
    QFETCH(int, call);
    QFETCH(int, err);
    Scene s;
    if (inPlace)
        s.folderRefusesNewFiles();
    // Decides which file the fault is tied to. In place, the calls act on the target itself;
    // beside, they act on the new content, except for the rename, which is matched by the name
    // being replaced. So "beside: sync fails" goes to NewContent and "beside: the rename fails" to
    // Target.
    const bool byName = call == Faults::Rename; // goes by the name it replaces
    // The final 1 makes the call fail a single time. In place this matters: putting the old
    // content back uses the same calls on the same file, and that has to succeed for the old file
    // to end up whole.
    s.faults.fail(Faults::Call(call), inPlace || byName ? Faults::Target : Faults::NewContent, err,
                  1);
    // The inode must be unchanged in both modes: beside, because the rename did not take effect,
    // and in place, because the old bytes were put back into the same file.
    const ino_t before = inodeOf(s.file);
    PosixFileSystem fs(s.faults.calls());
    auto w = writer(fs.openWrite(s.file));
    QVERIFY(w);
    const QByteArray fresh = "new";
    (void)w->write(fresh.constData(), std::size_t(fresh.size()));
    // The result of write() is ignored on purpose, since commit has to report the first failure
    // wherever it occurred. The cancel that follows must be harmless after a failed commit, and an
    // empty keptCopy() says there is no copy the user needs to know of.
    QCOMPARE(w->commit().error(), err);
    w->cancel();
    QCOMPARE(w->keptCopy(), QString());
    w.reset();
    QCOMPARE(readBytes(s.file), kOld);
    QCOMPARE(inodeOf(s.file), before);
    QCOMPARE(entries(s.dir.path()), QStringList{QStringLiteral("r.txt")});
    QCOMPARE(s.copies(), QStringList());
}

void TestPosixFiles::inPlaceKeepsACopyUntilTheFileIsWhole() {
    Scene s;
    s.folderRefusesNewFiles();
    const ino_t before = inodeOf(s.file);
    PosixFileSystem fs(s.faults.calls());
    auto w = writer(fs.openWrite(s.file));
    QVERIFY(w);
    QVERIFY(w->write("half", 4));

    // Mid-write the file is torn, and the old content is safe elsewhere,
    // with a note of what it is.
    QCOMPARE(readBytes(s.file), QByteArray("half"));
    const QString copy = s.copy();
    // The copy's name holds the full path with each slash turned into a percent sign: /tmp/a/r.txt
    // becomes %tmp%a%r.txt, followed by a tilde and six more characters. So a copy can be matched
    // to its file by name, and files of the same name in different folders do not clash.
    QString encoded = QFileInfo(s.file).absoluteFilePath();
    encoded.replace(u'/', u'%');
    QVERIFY2(QFileInfo(copy).fileName().startsWith(encoded + u'~'), qPrintable(copy));
    QCOMPARE(s.copies(), QStringList({QFileInfo(copy).fileName(),
                                      QFileInfo(copy).fileName() + QStringLiteral(".note")}));
    QCOMPARE(readBytes(copy), kOld);
    // The copy holds the user's content outside its own folder, so it and its note must be
    // readable by the owner alone, whatever the mode of the original. The two folders did not
    // exist before, so their 0700 comes from the code that made them.
    QCOMPARE(modeOf(copy + QStringLiteral(".note")), 0600);
    QCOMPARE(modeOf(copy), 0600);
    QCOMPARE(modeOf(s.state), 0700);
    QCOMPARE(modeOf(s.dir.filePath(QStringLiteral("state"))), 0700);

    QVERIFY(w->write(" and whole", 10));
    QVERIFY(w->commit().ok());
    QCOMPARE(readBytes(s.file), QByteArray("half and whole"));
    QCOMPARE(inodeOf(s.file), before);
    QCOMPARE(s.copies(), QStringList());
}

void TestPosixFiles::inPlaceFailureThatCannotBeUndoneKeepsTheCopy() {
    Scene s;
    s.folderRefusesNewFiles();
    // No count is given, so each write to the target fails, the attempt to put the old content
    // back included. That is the difference from failedWriteKeepsTheOldFile, where the fault
    // happens once and the undo works.
    s.faults.fail(Faults::Write, Faults::Target, ENOSPC); // the device stays full
    PosixFileSystem fs(s.faults.calls());
    auto w = writer(fs.openWrite(s.file));
    QVERIFY(w);
    QVERIFY(!w->write("new", 3));
    QCOMPARE(w->commit().error(), ENOSPC);
    // The path of the copy has to be fetched while the writer exists; the copy itself must outlive
    // it, as the check after the reset shows.
    const QString kept = w->keptCopy();
    w.reset();
    QCOMPARE(readBytes(s.file), QByteArray()); // what the full device left
    QCOMPARE(QFileInfo(kept).absolutePath(), QFileInfo(s.state).absoluteFilePath());
    QCOMPARE(readBytes(kept), kOld);
}

void TestPosixFiles::noSafetyCopyNoWritingInPlace_data() {
    QTest::addColumn<QString>("fault");
    QTest::addRow("state folder cannot be made") << "folder";
    QTest::addRow("copy cannot be created") << "open";
    QTest::addRow("copy cannot be written") << "write";
    QTest::addRow("copy cannot be synced") << "sync";
    QTest::addRow("copy cannot be closed") << "close";
}

void TestPosixFiles::noSafetyCopyNoWritingInPlace() {
    QFETCH(QString, fault);
    Scene s;
    s.folderRefusesNewFiles();
    if (fault == "folder") {
        // Not even root makes a folder below a file; HOME is not tried instead.
        writeBytes(s.dir.filePath(QStringLiteral("plain")), "x");
        // The variable now leads to a regular file, so no folder can be made below it. Scene's
        // destructor restores the variable for the tests that follow.
        qputenv("XDG_STATE_HOME", QFile::encodeName(s.dir.filePath(QStringLiteral("plain"))));
    } else {
        const Faults::Call call = fault == "open"    ? Faults::Open
                                  : fault == "write" ? Faults::Write
                                  : fault == "sync"  ? Faults::Sync
                                                     : Faults::Close;
        s.faults.fail(call, Faults::SafetyCopy, EIO);
    }
    PosixFileSystem fs(s.faults.calls());
    // The refusal must come from openWrite, before the target is truncated. Failing at commit
    // would be too late, since the old content would then be gone with no copy to restore it from.
    // The last check shows that a half-made copy is removed as well.
    QVERIFY(!fs.openWrite(s.file));
    QCOMPARE(readBytes(s.file), kOld);
    QCOMPARE(s.copies(), QStringList());
}

// The copy must outlive a crash in the middle of the write: a child process
// writes in place and is killed half-way.
void TestPosixFiles::killedMidWriteInPlaceLeavesTheCopy() {
    Scene s;
    QVERIFY(killWriter(s, QStringLiteral("inPlace")));
    QCOMPARE(readBytes(s.file), QByteArray("half"));
    QCOMPARE(s.copies().size(), 2); // the copy and its note
    QCOMPARE(readBytes(s.copy()), kOld);
}

// The new content is written to an unnamed file: a kill mid-write leaves
// nothing beside the recipe.
void TestPosixFiles::killedMidWriteLeavesNothingBeside() {
    Scene s;
    QVERIFY(killWriter(s, QStringLiteral("beside")));
    QCOMPARE(readBytes(s.file), kOld);
    QCOMPARE(entries(s.dir.path()), QStringList{QStringLiteral("r.txt")});
}

void TestPosixFiles::withoutUnnamedFilesANamedOneServes_data() {
    QTest::addColumn<int>("err");
    // The two ways an open with O_TMPFILE is refused. A file system without support says
    // EOPNOTSUPP; a kernel that does not know the flag sees a folder being opened for writing and
    // says EISDIR.
    QTest::addRow("file system without them") << EOPNOTSUPP;
    QTest::addRow("kernel without them") << EISDIR;
}

void TestPosixFiles::withoutUnnamedFilesANamedOneServes() {
    QFETCH(int, err);
    Scene s;
    QVERIFY(::chmod(QFile::encodeName(s.file).constData(), 0640) == 0);
    // Fails a single time, so the attempt with an unnamed file is refused and the next open, of a
    // named one, goes through. With folderRefusesNewFiles the fault stays on and the write would
    // go in place.
    s.faults.fail(Faults::Open, Faults::NewContent, err, 1);
    PosixFileSystem fs(s.faults.calls());
    int error = 0;
    QVERIFY(writeWhole(fs, s.file, "new", error));
    QCOMPARE(readBytes(s.file), QByteArray("new"));
    QCOMPARE(modeOf(s.file), 0640);
    QCOMPARE(entries(s.dir.path()), QStringList{QStringLiteral("r.txt")});
    QCOMPARE(s.copies(), QStringList());
}

// larn.ini is written through the same layer, with the same checks.
void TestPosixFiles::preferencesFailedSyncIsReported() {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The preferences are read and written as larn.ini in the current folder, so the test has to
    // move there. The fault layer is given the full path of the same file.
    QDir::setCurrent(dir.path());
    writeBytes(QStringLiteral("larn.ini"), "010");
    Faults faults(dir.filePath(QStringLiteral("larn.ini")), dir.filePath(QStringLiteral("state")));
    faults.fail(Faults::Sync, Faults::NewContent, EIO);
    PosixFileSystem fs(faults.calls());
    FakeMessageBoxes boxes;
    const bool saved = savePreferences(fs, boxes, DisplayPreferences{true, true, true});
    const QByteArray after = readBytes(QStringLiteral("larn.ini"));
    const QStringList left = entries(dir.path());
    // Results are gathered first and the folder is restored before the checks: a failed QVERIFY
    // returns at once and would leave the later tests in a folder that has been removed.
    QDir::setCurrent(previous);
    QVERIFY(!saved);
    // The number in the message is the errno value; EIO is 5 on Linux.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("I/O error 5")});
    QCOMPARE(int(boxes.calls[0].type), int(FakeMessageBoxes::Call::General));
    QCOMPARE(after, QByteArray("010"));
    QCOMPARE(left, QStringList{QStringLiteral("larn.ini")});
}

// Root ignores permissions, so these run as nobody in a child process.
// A folder the user may not create files in, holding a file the user may
// write: the save goes in place, and a failed one puts the old content back.
// A read-only file in a folder the user may write is not replaced; a file
// whose group a new file could not keep is written in place.
void TestPosixFiles::asAnotherUser() {
    // This test runs in two processes. The parent, as root, sets up the files and starts the
    // program again as nobody with this variable set; the child finds the variable, does the
    // writes and returns. The parent then checks what needs no trust in the child: inode, owner
    // and group.
    const QByteArray childDir = qgetenv("LARNOWE_INPLACE_DIR");
    if (!childDir.isEmpty()) {
        const QString p = QString::fromLocal8Bit(childDir) + QStringLiteral("/r.txt");
        PosixFileSystem real;
        int error = 0;
        QVERIFY(writeWhole(real, p, "saved in place", error));
        QCOMPARE(readBytes(p), QByteArray("saved in place"));
        FaultyFileSystem faulty;
        // The second write call fails: "partial" goes into the file, "more" is refused. The file
        // has been overwritten by then, so finding "saved in place" afterwards means that it was
        // restored from the safety copy.
        faulty.failWriteCall = 2;
        {
            auto w = writer(faulty.openWrite(p));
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
        QVERIFY(!real.openWrite(readOnly));
        QCOMPARE(readBytes(readOnly), QByteArray("old"));
        // Its own file in a group it is not in: a new file could not keep
        // the group, so it is written in place.
        const QString grouped =
            QString::fromLocal8Bit(childDir) + QStringLiteral("/open/group.txt");
        QVERIFY(writeWhole(real, grouped, "kept its group", error));
        return;
    }
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
        QSKIP("needs root and runuser to write as another user");
    const QString folder = QStringLiteral("/tmp/larnowe-inplace-%1").arg(::getpid());
    QVERIFY(QDir().mkpath(folder));
    const QString p = folder + QStringLiteral("/r.txt");
    writeBytes(p, "old");
    // The folder belongs to root and is 0755, so nobody cannot create a file in it, while 0666 on
    // r.txt lets nobody write the file itself. Together they leave writing in place as the only
    // way. The "open" folder below is the reverse: new files are allowed there, and the files in
    // it set the limits.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(p).constData(), 0666) == 0);
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/open")));
    QVERIFY(::chmod(QFile::encodeName(folder + QStringLiteral("/open")).constData(), 0777) == 0);
    writeBytes(folder + QStringLiteral("/open/ro.txt"), "old");
    QVERIFY(::chmod(QFile::encodeName(folder + QStringLiteral("/open/ro.txt")).constData(), 0444) ==
            0);
    const QString grouped = folder + QStringLiteral("/open/group.txt");
    writeBytes(grouped, "old");
    // Owned by nobody but in group 0, to which nobody does not belong. An ordinary user can give a
    // file only to groups it is in, so a new file could not get this group.
    QCOMPARE(::chown(QFile::encodeName(grouped).constData(), kNobody, 0), 0);
    const ino_t groupedInode = inodeOf(grouped);
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(p).constData(), &before), 0);

    const QTemporaryDir bin(QStringLiteral("/tmp/larnowe-inplace-bin-XXXXXX"));
    const QString program = reachableCopyOfThisProgram(bin);
    QVERIFY(!program.isEmpty());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LARNOWE_INPLACE_DIR"), folder);
    // nobody's home does not exist: the safety copies go where nobody may write.
    const QString state = QStringLiteral("/tmp/larnowe-inplace-state-%1").arg(::getpid());
    env.insert(QStringLiteral("XDG_STATE_HOME"), state);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("runuser"),
                {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program,
                 QStringLiteral("-platform"), QStringLiteral("offscreen"),
                 QStringLiteral("asAnotherUser")});
    QVERIFY(child.waitForFinished(20000));
    const QByteArray log = child.readAll();
    // Everything the checks need is read before the two folders are removed, and the checks come
    // last. A failing check returns at once and would otherwise leave the folders in /tmp.
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(p).constData(), &after), 0);
    const QByteArray content = readBytes(p);
    const struct stat group = statOf(grouped);
    const QByteArray groupedContent = readBytes(grouped);
    const QStringList left = entries(folder + QStringLiteral("/open"));
    QDir(folder).removeRecursively();
    QDir(state).removeRecursively();
    QVERIFY2(child.exitCode() == 0, log.constData());
    QCOMPARE(content, QByteArray("saved in place"));
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(groupedContent, QByteArray("kept its group"));
    QCOMPARE(group.st_uid, kNobody);
    QCOMPARE(group.st_gid, gid_t(0));
    QCOMPARE(group.st_ino, groupedInode);
    QCOMPARE(left, QStringList({QStringLiteral("group.txt"), QStringLiteral("ro.txt")}));
}

void TestPosixFiles::preferencesInPlaceFailure_data() {
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("err");
    QTest::addColumn<int>("times"); // how often it fails; -1: from now on
    QTest::addColumn<bool>("kept");
    QTest::addRow("write fails once: put back") << int(Faults::Write) << ENOSPC << 1 << false;
    QTest::addRow("the device stays full: the copy is named")
        << int(Faults::Write) << ENOSPC << -1 << true;
    QTest::addRow("sync keeps failing: the copy is named")
        << int(Faults::Sync) << EIO << -1 << true;
}

// larn.ini written in place: undone, or its copy named, as for a recipe; and
// the copy goes with the next save that works.
void TestPosixFiles::preferencesInPlaceFailure() {
    QFETCH(int, call);
    QFETCH(int, err);
    QFETCH(int, times);
    QFETCH(bool, kept);
    Scene s;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(s.dir.path());
    const QString ini = s.dir.filePath(QStringLiteral("larn.ini"));
    writeBytes(ini, "010");
    // A second set of faults, because the one in the Scene is tied to r.txt while the target here
    // is larn.ini. The state folder is the same, so s.copy() and s.copies() still apply.
    Faults faults(ini, s.state);
    faults.fail(Faults::Open, Faults::NewContent, EACCES);
    faults.fail(Faults::Call(call), Faults::Target, err, times);
    PosixFileSystem failing(faults.calls());
    FakeMessageBoxes boxes;
    const bool saved = savePreferences(failing, boxes, DisplayPreferences{true, true, true});
    // Has to be read before the second save, which removes the copy once it succeeds.
    const QString copy = s.copy();
    const QByteArray copied = kept ? readBytes(copy) : QByteArray();
    const QByteArray after = readBytes(ini);

    // The second save still may not create files beside larn.ini, so it goes in place too, but its
    // writes now work. This shows that a copy kept from a failed save does not get in the way of a
    // later one and is cleared away by it.
    Faults readOnly(ini, s.state);
    readOnly.fail(Faults::Open, Faults::NewContent, EACCES);
    PosixFileSystem working(readOnly.calls());
    FakeMessageBoxes quiet;
    const bool savedLater = savePreferences(working, quiet, DisplayPreferences{false, true, true});
    QDir::setCurrent(previous);

    QVERIFY(!saved);
    const QString error = QStringLiteral("I/O error %1").arg(err);
    if (kept) {
        QCOMPARE(boxes.texts(), QStringList{error + QStringLiteral(".  The file may be damaged; a "
                                                                   "copy of it as it was before "
                                                                   "this save is kept in %1.")
                                                        .arg(copy)});
        QCOMPARE(copied, QByteArray("010"));
    } else {
        QCOMPARE(boxes.texts(), QStringList{error});
        QCOMPARE(after, QByteArray("010"));
        QCOMPARE(copy, QString());
    }
    QVERIFY(savedLater);
    QCOMPARE(quiet.texts(), QStringList());
    // One digit per preference: false, true, true gives 011.
    QCOMPARE(readBytes(ini), QByteArray("011"));
    QCOMPARE(s.copies(), QStringList());
}

void TestPosixFiles::replaceKeepsTheOwner_data() {
    QTest::addColumn<bool>("chownRefused");
    QTest::addRow("the new file takes the owner") << false;
    QTest::addRow("it cannot: written in place") << true;
}

// Root saving another user's recipe: it stays theirs, with its mode.
void TestPosixFiles::replaceKeepsTheOwner() {
    QFETCH(bool, chownRefused);
    if (!isRoot())
        QSKIP("needs root to give files away");
    Scene s;
    QCOMPARE(::chown(QFile::encodeName(s.file).constData(), kNobody, kNogroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(s.file).constData(), 0640), 0);
    // If the new file cannot be given to nobody, replacing the old one would change its owner. The
    // save must then fall back to writing in place, which leaves owner and group as they are.
    if (chownRefused)
        s.faults.fail(Faults::Chown, Faults::NewContent, EPERM);
    const ino_t before = inodeOf(s.file);
    PosixFileSystem fs(s.faults.calls());
    int error = 0;
    QVERIFY(writeWhole(fs, s.file, "new", error));
    const struct stat st = statOf(s.file);
    QCOMPARE(st.st_uid, kNobody);
    QCOMPARE(st.st_gid, kNogroup);
    QCOMPARE(int(st.st_mode & 07777), 0640);
    QCOMPARE(readBytes(s.file), QByteArray("new"));
    // The inode tells which way was taken: the same one means written in place, a different one
    // means replaced. Both rows must end with the same owner, mode and content.
    QCOMPARE(inodeOf(s.file) == before, chownRefused);
    QCOMPARE(entries(s.dir.path()), QStringList{QStringLiteral("r.txt")});
    QCOMPARE(s.copies(), QStringList());
}

void TestPosixFiles::replaceCarriesOverWhatReadersSee_data() {
    QTest::addColumn<QString>("has");
    // Two expectations, because the outcome depends on the rights of the process. Root can set a
    // security label on the new file and so replaces the old one; an ordinary user cannot, so for
    // the same row the file is written in place.
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("inPlaceAsUser"); // run by carriesOverAsAnotherUser
    QTest::addRow("mode bits") << "mode" << false << false;
    QTest::addRow("an ACL whose mask is not the mode's group bits") << "acl" << false << false;
    QTest::addRow("a user attribute") << "user" << false << false;
    QTest::addRow("a trusted attribute (root)") << "trusted" << false << false;
    QTest::addRow("a security label") << "security" << false << true;
    QTest::addRow("no ACL, in a folder whose default would give one")
        << "inherited" << false << false;
    QTest::addRow("a second name") << "link" << true << true;
    QTest::addRow("an attribute the new file refuses") << "refusedUser" << true << true;
    QTest::addRow("an ACL the new file refuses") << "refusedAcl" << true << true;
}

// A save changes the bytes and nothing else a reader sees: the new file
// takes it all, or where it cannot, the file is written in place.
void TestPosixFiles::replaceCarriesOverWhatReadersSee() {
    QFETCH(QString, has);
    QFETCH(bool, inPlace);
    QFETCH(bool, inPlaceAsUser);
    Scene s;
    QString file = s.file;
    const QByteArray native = QFile::encodeName(s.file);
    QString other; // the second name
    if (!isRoot()) {
        inPlace = inPlaceAsUser;
        if (has == "trusted")
            QSKIP("only root sees trusted attributes");
        if (has == "security") {
            // Labelled by root for this user (carriesOverAsAnotherUser).
            file = qEnvironmentVariable("LARNOWE_LABELLED");
            if (file.isEmpty())
                QSKIP("needs root to label a file");
        }
    }
    QCOMPARE(::chmod(native.constData(), 0640), 0);
    // The owning group has no rights, but the mask is 6. With an ACL, stat shows the mask in the
    // group bits, so the mode reads 0660. A save that carried over the mode and not the ACL would
    // give the owning group read and write access that it did not have.
    const QByteArray acl = aclOf({{kUserObj, 6, kNoId},
                                  {kUser, 6, kNobody},
                                  {kGroupObj, 0, kNoId},
                                  {kMask, 6, kNoId},
                                  {kOther, 0, kNoId}});
    bool set = true;
    if (has == "mode")
        set = ::chmod(native.constData(), 02604) == 0;
    if (has == "acl" || has == "refusedAcl")
        set = setAttribute(s.file, "system.posix_acl_access", acl);
    if (has == "user" || has == "refusedUser")
        set = setAttribute(s.file, "user.origin", "grandmother");
    if (has == "trusted")
        set = setAttribute(s.file, "trusted.larnowe", "mark");
    if (has == "security" && isRoot())
        set = setAttribute(s.file, "security.larnowe", "label");
    // The default ACL is set on the folder after r.txt was made, so r.txt has no ACL, but a file
    // created there now would get one. The save must take it off the new file again for the looks
    // to match.
    if (has == "inherited")
        set = ::setxattr(QFile::encodeName(s.dir.path()).constData(), "system.posix_acl_default",
                         acl.constData(), std::size_t(acl.size()), 0) == 0;
    // A hard link: both names lead to one inode. A rename would replace just one of them and leave
    // the other with the old content, so the file has to be written in place, and the other name
    // is read at the end to prove it.
    if (has == "link") {
        other = s.dir.filePath(QStringLiteral("other name.txt"));
        set = ::link(native.constData(), QFile::encodeName(other).constData()) == 0;
    }
    if (!set)
        QSKIP(qPrintable(QStringLiteral("the file system here takes no %1").arg(has)));
    if (has.startsWith("refused"))
        s.faults.fail(Faults::SetXattr, Faults::NewContent, has == "refusedAcl" ? EPERM : ENOTSUP);
    // Taken once the mode, ACL or attribute has been set up, so the comparison after the save
    // covers exactly what the row added, along with everything else looksOf records.
    const Looks before = looksOf(file);
    const ino_t inode = inodeOf(file);

    PosixFileSystem fs(s.faults.calls());
    int error = 0;
    QVERIFY2(writeWhole(fs, file, "new", error), qPrintable(QString::number(error)));
    QCOMPARE(readBytes(file), QByteArray("new"));
    QCOMPARE(looksOf(file), before);
    QCOMPARE(inodeOf(file) == inode, inPlace);
    if (!other.isEmpty())
        QCOMPARE(readBytes(other), QByteArray("new"));
    QCOMPARE(s.copies(), QStringList());
    QCOMPARE(entries(QFileInfo(file).absolutePath()).size(), other.isEmpty() ? 1 : 2);
}

// The same, saved by a user who may give no file away nor set a label.
void TestPosixFiles::carriesOverAsAnotherUser() {
    if (!isRoot() || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
        QSKIP("needs root and runuser to write as another user");
    // A recipe of nobody's that root has labelled.
    QTemporaryDir labelled(QStringLiteral("/tmp/larnowe-labelled-XXXXXX"));
    const QString file = labelled.filePath(QStringLiteral("r.txt"));
    writeBytes(file, kOld);
    const QByteArray native = QFile::encodeName(file);
    QCOMPARE(::chown(native.constData(), kNobody, kNogroup), 0);
    // The temporary folder is closed to others, so it must belong to nobody as well, or the child
    // could not reach the recipe in it.
    QCOMPARE(::chown(QFile::encodeName(labelled.path()).constData(), kNobody, kNogroup), 0);
    // Where the label cannot be set the child is still run, but without LARNOWE_LABELLED. Its
    // security row is then skipped, and the other rows are tested as usual.
    const bool labelledOk = setAttribute(file, "security.larnowe", "label");
    const QTemporaryDir bin(QStringLiteral("/tmp/larnowe-labelled-bin-XXXXXX"));
    const QString program = reachableCopyOfThisProgram(bin);
    QVERIFY(!program.isEmpty());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (labelledOk)
        env.insert(QStringLiteral("LARNOWE_LABELLED"), file);
    // TMPDIR may lead to a folder that root alone can enter. Without it the child makes its
    // temporary folders in the default place.
    env.remove(QStringLiteral("TMPDIR"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("runuser"),
                {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program,
                 QStringLiteral("-platform"), QStringLiteral("offscreen"),
                 QStringLiteral("replaceCarriesOverWhatReadersSee")});
    QVERIFY(child.waitForFinished(20000));
    const QByteArray log = child.readAll();
    QVERIFY2(child.exitCode() == 0, log.constData());
    if (labelledOk) {
        // A skipped row does not make the exit code fail, so the log is searched for the PASS line
        // of this very row. The text must match the row's name in the data function.
        QVERIFY2(log.contains("PASS   : TestPosixFiles::replaceCarriesOverWhatReadersSee(a "
                              "security label)"),
                 log.constData());
        QCOMPARE(readBytes(file), QByteArray("new"));
    }
}

void TestPosixFiles::linksFollowedAsTheKernelWould_data() {
    // The rows follow the kernel's rule for protected links. In a folder that is both sticky and
    // writable by everyone, a link is followed only if it belongs to the user following it or to
    // the folder's owner; in other folders it is followed. The test runs as root, so "the user's
    // own" link is root's, and the others are nobody's.
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("folderIsNobodys");
    QTest::addColumn<bool>("linkIsNobodys");
    QTest::addColumn<bool>("viaFolderLink"); // the link is a folder on the way
    QTest::addColumn<bool>("followed");
    QTest::addRow("shared sticky folder, someone else's link")
        << 01777 << false << true << false << false;
    QTest::addRow("same, a link to a folder on the way") << 01777 << false << true << true << false;
    QTest::addRow("shared sticky folder, the user's own link")
        << 01777 << false << false << false << true;
    QTest::addRow("shared sticky folder, its owner's link")
        << 01777 << true << true << false << true;
    QTest::addRow("shared folder without the sticky bit") << 0777 << false << true << false << true;
    QTest::addRow("sticky folder only its owner writes") << 01755 << false << true << false << true;
}

// A link someone else planted in a shared folder is neither written through
// nor read through, and a dangling one makes no file; an existing target stays
// as it was.
void TestPosixFiles::linksFollowedAsTheKernelWould() {
    QFETCH(int, folderMode);
    QFETCH(bool, folderIsNobodys);
    QFETCH(bool, linkIsNobodys);
    QFETCH(bool, viaFolderLink);
    QFETCH(bool, followed);
    if (!isRoot())
        QSKIP("needs root to make links that are someone else's");
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString secret = dir.filePath(QStringLiteral("secret"));
    QVERIFY(QDir().mkpath(shared) && QDir().mkpath(secret));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), mode_t(folderMode)), 0);
    if (folderIsNobodys)
        QCOMPARE(::chown(QFile::encodeName(shared).constData(), kNobody, kNogroup), 0);
    writeBytes(secret + QStringLiteral("/target.txt"), "old");
    // lchown changes the owner of the link itself; chown would follow it and give away the target.
    // When the link is to stay root's, the second step is left out.
    const auto plant = [&](const QString& name, const QString& to) {
        const QString link = shared + u'/' + name;
        return QFile::link(to, link) &&
               (!linkIsNobodys ||
                ::lchown(QFile::encodeName(link).constData(), kNobody, kNogroup) == 0);
    };
    QString existing = shared + QStringLiteral("/r.txt");
    QString dangling = shared + QStringLiteral("/new.txt");
    // With a folder link, the last part of the path is an ordinary name and the planted link lies
    // in the middle. A check of the final name alone would miss it, so both paths are asked for
    // through the link.
    if (viaFolderLink) {
        QVERIFY(plant(QStringLiteral("folder"), secret));
        existing = shared + QStringLiteral("/folder/target.txt");
        dangling = shared + QStringLiteral("/folder/made.txt");
    } else {
        QVERIFY(plant(QStringLiteral("r.txt"), secret + QStringLiteral("/target.txt")));
        QVERIFY(plant(QStringLiteral("new.txt"), secret + QStringLiteral("/made.txt")));
    }

    PosixFileSystem fs;
    int error = 0;
    QCOMPARE(writeWhole(fs, existing, "new", error), followed);
    if (!followed)
        QCOMPARE(error, EACCES);
    // Read by its real path, so the result does not depend on whether links are followed. The read
    // through the link just below must agree with the write: either both go through or both are
    // refused.
    QCOMPARE(readBytes(secret + QStringLiteral("/target.txt")),
             followed ? QByteArray("new") : QByteArray("old"));
    QCOMPARE(readWhole(fs, existing, error),
             followed ? QByteArray("new") : QByteArray("<not opened>"));
    QCOMPARE(writeWhole(fs, dangling, "made", error), followed);
    QCOMPARE(QFileInfo::exists(secret + QStringLiteral("/made.txt")), followed);
    QCOMPARE(entries(secret).size(), followed ? 2 : 1);
}

// The current folder is the system's temporary folder, where someone else
// left larn.ini as a link into a folder of root's: the start-up makes nothing
// there, and a toggle writes nothing through it.
void TestPosixFiles::plantedPreferencesLinkIsNotFollowed() {
    if (!isRoot())
        QSKIP("needs root to make links that are someone else's");
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("tmp"));
    const QString secret = dir.filePath(QStringLiteral("root-only"));
    QVERIFY(QDir().mkpath(shared) && QDir().mkpath(secret));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString link = shared + QStringLiteral("/larn.ini");
    // The target does not exist yet. Creating larn.ini through the link would make a file in the
    // private folder, and the empty listing at the end shows that this did not happen.
    QVERIFY(QFile::link(secret + QStringLiteral("/made"), link));
    QCOMPARE(::lchown(QFile::encodeName(link).constData(), kNobody, kNogroup), 0);

    const QString previous = QDir::currentPath();
    QDir::setCurrent(shared);
    PosixFileSystem fs;
    FakeMessageBoxes boxes;
    FakeDisplayToggles display;
    ToolTips tips;
    loadPreferences(display, tips, fs, boxes);
    // The start-up and the toggle share one set of boxes, so the texts are noted in between: the
    // start-up has to stay silent, and the one message at the end comes from the save.
    const QStringList atStart = boxes.texts();
    // The answer is queued before the save, which shows a message box when the write is refused.
    boxes.answers << MessageBoxes::Abort;
    savePreferences(fs, boxes, DisplayPreferences{true, false, true});
    QDir::setCurrent(previous);

    QCOMPARE(atStart, QStringList());
    QCOMPARE(boxes.texts(),
             QStringList{QString::fromLatin1(kPreferencesWriteFailedMessage.data(),
                                             kPreferencesWriteFailedMessage.size())});
    QCOMPARE(entries(secret), QStringList());
    QVERIFY(QFileInfo(link).isSymLink());
}

void TestPosixFiles::stateFolderMustBePrivate_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("used");
    QTest::addRow("the user's, others may write") << "0777" << false;
    QTest::addRow("the user's, the group may write") << "0770" << false;
    QTest::addRow("someone else's") << "nobody" << false;
    QTest::addRow("a link to a folder others may write") << "link0777" << false;
    QTest::addRow("a link to a private folder") << "link0700" << true;
}

// No private state folder, no safety copy, so no writing in place: the save
// fails as for a file that cannot be written, and the file is untouched.
void TestPosixFiles::stateFolderMustBePrivate() {
    QFETCH(QString, kind);
    QFETCH(bool, used);
    if (kind == "nobody" && !isRoot())
        QSKIP("needs root to give a folder away");
    Scene s;
    s.folderRefusesNewFiles();
    QVERIFY(QDir().mkpath(s.state));
    QString folder = s.state;
    if (kind.startsWith("link")) {
        folder = s.dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(folder));
        // The folder made above is replaced by a link of the same name. The mode set below is then
        // that of the folder behind the link, and this is what has to decide: private is accepted,
        // writable by others is not.
        QVERIFY(QDir().rmdir(s.state));
        QVERIFY(QFile::link(folder, s.state));
    }
    const QByteArray native = QFile::encodeName(folder);
    if (kind == "nobody")
        QCOMPARE(::chown(native.constData(), kNobody, kNogroup), 0);
    // "nobody" matches neither ending and gets 0700, so the owner is the one thing wrong with that
    // folder. The two rows with links are told apart by the same endings.
    QCOMPARE(::chmod(native.constData(), kind.endsWith("0777")   ? 0777
                                         : kind.endsWith("0770") ? 0770
                                                                 : 0700),
             0);
    PosixFileSystem fs(s.faults.calls());
    int error = 0;
    QCOMPARE(writeWhole(fs, s.file, "new", error), used);
    if (!used)
        QCOMPARE(error, EACCES);
    QCOMPARE(readBytes(s.file), used ? QByteArray("new") : kOld);
    // Empty either way: nothing was put into a folder that was refused, and in the accepted one
    // the safety copy was removed after the save worked.
    QCOMPARE(entries(folder), QStringList());
}

void TestPosixFiles::interruptedInPlaceSaveIsPutRight_data() {
    QTest::addColumn<QString>("killed"); // how the write was cut off (killWriter)
    QTest::addColumn<QString>("after");  // what happened before the next start
    QTest::addColumn<QByteArray>("file");
    // The names reported as restored from their copies. A file that turns out to need nothing,
    // because it was fully written, not yet touched or mended since, has its copy removed without
    // being listed.
    QTest::addColumn<QStringList>("undone");
    QTest::addColumn<bool>("kept");
    const QStringList none;
    const QStringList r{QStringLiteral("r.txt")};
    QTest::addRow("mid-write: put back") << "inPlace"
                                         << "" << kOld << r << false;
    QTest::addRow("all written: left as written")
        << "written"
        << "" << QByteArray("half and the rest") << none << false;
    QTest::addRow("before the file was touched") << "copying"
                                                 << "" << kOld << none << false;
    QTest::addRow("cannot be put back: kept")
        << "inPlace"
        << "full" << QByteArray() << none << true; // what the full device left
    QTest::addRow("file gone since: kept") << "inPlace"
                                           << "gone" << QByteArray() << none << true;
    QTest::addRow("put right by hand since") << "inPlace"
                                             << "mended" << kOld << none << false;
    // Others could have put anything into a folder they may write to, so nothing in it is used:
    // the torn file stays "half", nothing is reported, and the copy and its note remain.
    QTest::addRow("state folder no longer private: untouched")
        << "inPlace"
        << "shared" << QByteArray("half") << none << false;
}

// The next start after a kill mid-write in place: the file is put right from
// its copy, or the copy is named and kept; either way the state folder ends
// up empty once a save of the file works.
void TestPosixFiles::interruptedInPlaceSaveIsPutRight() {
    QFETCH(QString, killed);
    QFETCH(QString, after);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, undone);
    QFETCH(bool, kept);
    Scene s;
    QVERIFY(killWriter(s, killed));
    // The name is noted before the repair, which may remove the copy, so that it can be compared
    // with what the repair reports.
    const QString copy = s.copy();
    if (after == "full")
        s.faults.fail(Faults::Write, Faults::Target, ENOSPC);
    if (after == "gone")
        QVERIFY(QFile::remove(s.file));
    if (after == "mended")
        writeBytes(s.file, kOld);
    // The folder is opened up after the copy was made, so the check has to be done again at repair
    // time and not just when the folder is created.
    if (after == "shared")
        QCOMPARE(::chmod(QFile::encodeName(s.state).constData(), 0777), 0);
    PosixFileSystem fs(s.faults.calls());
    const InterruptedSaves found = fs.repairInterruptedSaves();
    QCOMPARE(readBytes(s.file), file);
    QStringList undoneNames;
    for (const QString& f : found.undone)
        undoneNames << QFileInfo(f).fileName();
    QCOMPARE(undoneNames, undone);
    if (kept) {
        QCOMPARE(found.kept.size(), 1);
        // An entry pairs the file's full path with the path of its copy, which is what a message
        // to the user needs.
        QCOMPARE(found.kept[0].first, QFileInfo(s.file).absoluteFilePath());
        QCOMPARE(found.kept[0].second, copy);
        QCOMPARE(readBytes(copy), kOld);
        // Said once: the copy is the user's now.
        QVERIFY(fs.repairInterruptedSaves().isEmpty());
        QCOMPARE(readBytes(copy), kOld);
    } else {
        QCOMPARE(found.kept.size(), 0);
    }
    // The repair left the copy and the note alone, so the checks below, which expect the state
    // folder to be cleared in the end, do not apply.
    if (after == "shared") {
        QCOMPARE(s.copies().size(), 2);
        return;
    }
    QCOMPARE(s.copies().isEmpty(), !kept);
    // A save that works removes what is left of the file's copies.
    PosixFileSystem working;
    int error = 0;
    QVERIFY(writeWhole(working, s.file, "saved", error));
    QCOMPARE(s.copies(), QStringList());
    QCOMPARE(entries(s.dir.path()), QStringList{QStringLiteral("r.txt")});
}

// A note its writer still holds is a write under way, in this run or another.
void TestPosixFiles::repairLeavesAWriteUnderWay() {
    Scene s;
    s.folderRefusesNewFiles();
    PosixFileSystem fs(s.faults.calls());
    auto w = writer(fs.openWrite(s.file));
    QVERIFY(w);
    QVERIFY(w->write("half", 4));
    // A separate PosixFileSystem shares no members with fs, so it must recognise the open write
    // from what is on disk and locked. Taking it for an interrupted one would put the old content
    // back under a running save; the commit below shows that the writer was not disturbed.
    QVERIFY(PosixFileSystem().repairInterruptedSaves().isEmpty());
    QCOMPARE(readBytes(s.file), QByteArray("half"));
    QCOMPARE(s.copies().size(), 2);
    QVERIFY(w->write(" and whole", 10));
    QVERIFY(w->commit().ok());
    QCOMPARE(readBytes(s.file), QByteArray("half and whole"));
    QCOMPARE(s.copies(), QStringList());
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc code has
// to be included after it.
QTEST_MAIN(TestPosixFiles)
#include "tst_posixfiles.moc"
