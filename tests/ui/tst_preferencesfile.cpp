#include "mainfixture.h"

#include "core/errortext.h"
#include "core/preferences.h"
#include "preferences/preferencesfile.h"

#include <QAction>
#include <QHelpEvent>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <cerrno>

using namespace larnowe;
using namespace larnowe::test;

namespace {

using Prefs = std::array<bool, 3>;

// The order toolbar, hints, status line is also the byte order in the file, so "010" corresponds
// to {false, true, false}. Keep marks() in the same order, since both are compared with one
// expected value.
Prefs shown(const MainWindow& m) {
    return {m.shown(DisplayOption::Toolbar), m.shown(DisplayOption::Hints),
            m.shown(DisplayOption::StatusLine)};
}

Prefs marks(MainWindow& m) {
    return {m.action("toolbar")->isChecked(), m.action("Hints1")->isChecked(),
            m.action("StatusBar1")->isChecked()};
}

QString ioError(int e) {
    return QString::fromStdString(ioErrorText(e));
}

} // namespace

// QFETCH and addColumn carry Prefs through QVariant, which needs this declaration at global scope.
// The alias also matters: the comma in std::array<bool, 3> would split the macro argument.
Q_DECLARE_METATYPE(Prefs)

class TestPreferencesFile : public QObject {
    Q_OBJECT
private slots:
    void firstStartCreatesTheFile();
    // Qt Test pairs a slot with its rows by name: the _data slot runs first, then the test runs
    // once per row. Renaming one without the other breaks the pairing.
    void startWhenTheFileDoesNotOpen_data();
    void startWhenTheFileDoesNotOpen();
    void readsTheFile_data();
    void readsTheFile();
    void readFailureKeepsWhatWasApplied();
    void popupToggles_data();
    void popupToggles();
    void tipsOffKeepsStatusLineHints();
    void createFailureAsksAbortOrRetry_data();
    void createFailureAsksAbortOrRetry();
    void writeFailureKeepsTheOldFile_data();
    void writeFailureKeepsTheOldFile();
    void writesFollowTheCurrentDirectory();
};

void TestPreferencesFile::firstStartCreatesTheFile() {
    MainFixture f;
    QCOMPARE(readBytes(kIni), QByteArray("\x31\x31\x31"));
    // The outer parentheses are required because braces do not shield commas from the
    // preprocessor, and QCOMPARE would see too many arguments.
    QCOMPARE(shown(*f.main), (Prefs{true, true, true}));
    QCOMPARE(marks(*f.main), (Prefs{true, true, true}));
    QCOMPARE(f.toolTips.wakeUpDelay(), 500);
    // The display time is 2500 although hints are on, because this start created the file instead
    // of reading it. Reading "111" gives 5000.
    QCOMPARE(f.toolTips.displayTime(), 2500);
    QVERIFY(f.fakes.messages.calls.isEmpty());
}

void TestPreferencesFile::startWhenTheFileDoesNotOpen_data() {
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<int>("readFailures");
    QTest::addColumn<int>("createFailures");
    QTest::addColumn<int>("failWriteCall");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("unreadable file is replaced")
        << QByteArray("000") << 1 << 0 << 0 << QByteArray("111") << QStringList();
    // The null array in the last byte column means that no file may exist afterwards, unlike an
    // empty but existing file.
    QTest::newRow("cannot create: nothing said")
        << QByteArray() << 0 << 1 << 0 << QByteArray() << QStringList();
    QTest::newRow("write fails after creation")
        << QByteArray() << 0 << 0 << 1 << QByteArray() << QStringList{ioError(ENOSPC)};
}

void TestPreferencesFile::startWhenTheFileDoesNotOpen() {
    QFETCH(QByteArray, before);
    QFETCH(int, readFailures);
    QFETCH(int, createFailures);
    QFETCH(int, failWriteCall);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, messages);
    // The lambda captures the fetched values by reference, which holds because they are declared
    // before the fixture and outlive it.
    MainFixture f({.ini = before, .files = [&](FaultyFileSystem& fs) {
                       fs.readFailures = readFailures;
                       fs.failOpenRead = EACCES;
                       fs.writeOpenFailures = createFailures;
                       fs.failOpenWrite = EACCES;
                       fs.failWriteCall = failWriteCall;
                   }});
    // Existence needs its own check, since a null and an empty QByteArray compare equal and the
    // byte comparison below cannot tell them apart.
    QCOMPARE(QFile::exists(kIni), !after.isNull());
    QCOMPARE(readBytes(kIni), after);
    QCOMPARE(f.fakes.messages.texts(), messages);
    // The window keeps its designed state in every case.
    QCOMPARE(shown(*f.main), (Prefs{true, true, true}));
    QCOMPARE(marks(*f.main), (Prefs{true, true, true}));
    QCOMPARE(f.toolTips.displayTime(), 2500);
}

void TestPreferencesFile::readsTheFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Prefs>("expected");
    QTest::addColumn<int>("displayTime");
    QTest::newRow("010") << QByteArray("010") << Prefs{false, true, false} << 5000;
    QTest::newRow("101") << QByteArray("101") << Prefs{true, false, true} << 2500;
    // Missing bytes count as off, so an empty file switches everything off, whereas an absent file
    // leaves everything on.
    QTest::newRow("empty") << QByteArray("") << Prefs{false, false, false} << 2500;
    QTest::newRow("1") << QByteArray("1") << Prefs{true, false, false} << 2500;
    // The third byte here is the carriage return, which is not '1', so the status line is off.
    // Hints are on, hence 5000.
    QTest::newRow("11 CR LF") << QByteArray("11\r\n") << Prefs{true, true, false} << 5000;
    QTest::newRow("111 CR LF") << QByteArray("111\r\n") << Prefs{true, true, true} << 5000;
    // Reading ends at the 0x1A byte, so the '1' after it has no effect. The literal is split
    // because \x1a1 would be taken as a single hex escape.
    QTest::newRow("Ctrl-Z") << QByteArray("1\x1a"
                                          "1")
                            << Prefs{true, false, false} << 2500;
}

void TestPreferencesFile::readsTheFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(Prefs, expected);
    QFETCH(int, displayTime);
    MainFixture f({.ini = bytes});
    QCOMPARE(shown(*f.main), expected);
    QCOMPARE(marks(*f.main), expected);
    QCOMPARE(f.toolTips.wakeUpDelay(), 500);
    QCOMPARE(f.toolTips.displayTime(), displayTime);
    QCOMPARE(readBytes(kIni), bytes); // never rewritten at start-up
    QCOMPARE(f.fakes.files.openWriteCalls, 0);
    QVERIFY(f.fakes.messages.calls.isEmpty());
}

void TestPreferencesFile::readFailureKeepsWhatWasApplied() {
    // One byte is delivered before the read fails, so only the toolbar switch takes its value from
    // "000".
    MainFixture f({.ini = "000", .files = [](FaultyFileSystem& fs) { fs.failReadAfter = 1; }});
    QCOMPARE(f.fakes.messages.calls.size(), 1);
    QCOMPARE(f.fakes.messages.calls[0].type, FakeMessageBoxes::Call::General);
    QCOMPARE(f.fakes.messages.calls[0].text, ioError(EIO));
    // The first byte was applied; the others stay as designed.
    QCOMPARE(shown(*f.main), (Prefs{false, true, true}));
    QCOMPARE(marks(*f.main), (Prefs{false, true, true}));
    QCOMPARE(readBytes(kIni), QByteArray("000"));
    QCOMPARE(f.main->printSettings(), PrintSettings{}); // start-up went on
}

void TestPreferencesFile::popupToggles_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("toolbar") << "toolbar" << QByteArray("\x30\x31\x31");
    QTest::newRow("Hints1") << "Hints1" << QByteArray("\x31\x30\x31");
    QTest::newRow("StatusBar1") << "StatusBar1" << QByteArray("\x31\x31\x30");
}

void TestPreferencesFile::popupToggles() {
    QFETCH(QString, item);
    QFETCH(QByteArray, written);
    // Tool tips on from the file: 500 / 5000.
    MainFixture f({.ini = "111", .window = MainSetup::Shown});
    QAction* a = f.main->action(item);
    // indexOf gives -1 for an action that is not in the popup, so this checks membership as well
    // as position.
    QVERIFY(f.main->popupMenu()->actions().indexOf(a) >= 5);

    a->trigger();
    // The position of the '0' selects the switch expected to be off: "101" gives 1, which is the
    // hints entry.
    const int off = int(written.indexOf('0'));
    Prefs expected{true, true, true};
    expected[std::size_t(off)] = false;
    QCOMPARE(shown(*f.main), expected);
    QCOMPARE(marks(*f.main), expected);
    QCOMPARE(readBytes(kIni), written);

    a->trigger();
    QCOMPARE(shown(*f.main), (Prefs{true, true, true}));
    QCOMPARE(readBytes(kIni), QByteArray("111"));
    // Only reading the file sets the timing; the toggle never does.
    QCOMPARE(f.toolTips.wakeUpDelay(), 500);
    QCOMPARE(f.toolTips.displayTime(), 5000);
    QVERIFY(f.fakes.messages.calls.isEmpty());
}

void TestPreferencesFile::tipsOffKeepsStatusLineHints() {
    MainFixture f({.ini = "111", .toolTips = true, .window = MainSetup::Shown});
    QVERIFY(QTest::qWaitForWindowExposed(f.main.get()));
    f.main->action("Hints1")->trigger();
    QVERIFY(!f.toolTips.enabled());

    QToolButton* button = f.main->button("SpeedButton1");
    // Sending the help event directly avoids waiting for the wake-up delay, and the same event can
    // be sent again after hints are back on.
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(button, &tip);
    QVERIFY(!QToolTip::isVisible());

    QMenu* file = f.main->findChild<QMenu*>("File1");
    f.main->action("FileNewItem")->showStatusText(file);
    QCOMPARE(f.main->statusLine()->currentMessage(), QString("Create a new file"));

    // Switched on again, the same button shows its tip.
    f.main->action("Hints1")->trigger();
    QCoreApplication::sendEvent(button, &tip);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QString("New"));
    // The tip belongs to the whole application, so it is dismissed here instead of being left to
    // the next test.
    QToolTip::hideText();
}

void TestPreferencesFile::createFailureAsksAbortOrRetry_data() {
    QTest::addColumn<QList<MessageBoxes::Button>>("answers");
    QTest::addColumn<int>("createFailures");
    QTest::addColumn<QByteArray>("after");
    using B = MessageBoxes::Button;
    // Five failures exceed the answers given, so creation keeps failing until the user gives up.
    // Closing the box counts as Abort.
    QTest::newRow("abort") << QList<B>{B::Abort} << 5 << QByteArray("111");
    QTest::newRow("close button") << QList<B>{B::None} << 5 << QByteArray("111");
    QTest::newRow("retry until it works")
        << QList<B>{B::Retry, B::Retry, B::Retry} << 3 << QByteArray("011");
    QTest::newRow("retry, then abort") << QList<B>{B::Retry, B::Abort} << 5 << QByteArray("111");
}

void TestPreferencesFile::createFailureAsksAbortOrRetry() {
    QFETCH(QList<MessageBoxes::Button>, answers);
    QFETCH(int, createFailures);
    QFETCH(QByteArray, after);
    MainFixture f({.ini = "111"});
    // Set after construction so that start-up reads "111" undisturbed and only the save meets the
    // failure.
    f.fakes.files.writeOpenFailures = createFailures;
    f.fakes.files.failOpenWrite = ENOSPC;
    f.fakes.messages.answers = answers;

    f.main->action("toolbar")->trigger();
    QVERIFY(!f.main->shown(
        DisplayOption::Toolbar)); // the window follows the click whatever the file does
    QCOMPARE(f.fakes.messages.calls.size(), answers.size());
    for (const FakeMessageBoxes::Call& c : f.fakes.messages.calls) {
        QCOMPARE(c.type, FakeMessageBoxes::Call::Ask);
        QCOMPARE(c.kind, MessageBoxes::Kind::Error);
        QCOMPARE(c.text, QString("File could not be written to!  Please make sure you have "
                                 "enough drive space."));
        QCOMPARE(c.buttons, MessageBoxes::Abort | MessageBoxes::Retry);
    }
    // Each failed open asks once, and a success adds one open without a question: three retries
    // make 4 opens, while retry then abort makes 2.
    QCOMPARE(f.fakes.files.openWriteCalls, int(answers.size()) + (after == "011" ? 1 : 0));
    QCOMPARE(readBytes(kIni), after);
}

void TestPreferencesFile::writeFailureKeepsTheOldFile_data() {
    QTest::addColumn<bool>("atCommit");
    QTest::newRow("write") << false;
    QTest::newRow("commit") << true;
}

void TestPreferencesFile::writeFailureKeepsTheOldFile() {
    QFETCH(bool, atCommit);
    MainFixture f({.ini = "111"});
    // Zero leaves writes working so that the failure comes at commit; 1 fails the first write.
    f.fakes.files.failWriteCall = atCommit ? 0 : 1;
    f.fakes.files.failCommit = atCommit;
    QVERIFY(
        !savePreferences(f.fakes.files, f.fakes.messages, DisplayPreferences{false, false, false}));
    QCOMPARE(f.fakes.messages.calls.size(), 1);
    QCOMPARE(f.fakes.messages.calls[0].type, FakeMessageBoxes::Call::General);
    QCOMPARE(f.fakes.messages.calls[0].text, ioError(ENOSPC));
    QCOMPARE(readBytes(kIni), QByteArray("111"));               // whole, not shortened
    QCOMPARE(QDir().entryList(QDir::Files), QStringList{kIni}); // no temporary left behind
}

void TestPreferencesFile::writesFollowTheCurrentDirectory() {
    MainFixture f({.ini = "111"});
    QTemporaryDir other;
    // The file name is relative, so the save lands in the new directory as "110" while the file
    // read at start-up keeps "111".
    QDir::setCurrent(other.path());
    f.main->action("StatusBar1")->trigger();
    QCOMPARE(readBytes(other.filePath(kIni)), QByteArray("110"));
    QCOMPARE(readBytes(f.dir.filePath(kIni)), QByteArray("111"));
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPreferencesFile)
#include "tst_preferencesfile.moc"
