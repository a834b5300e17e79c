// Open, Save, Save As, Close and the save question, through faked dialogs
// and boxes over real files (with faults injected where a failure is wanted).

#include "fakefiles.h"
#include "mainfixture.h"
#include "recipefields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QTest>

using namespace larnowe;
using namespace larnowe::test;

namespace {

// The tests compare these texts whole, so a change of wording in the program has to be made here
// as well.
const QString kSaveFailed = QStringLiteral("An error occurred while saving");
const QString kCannotRead =
    QStringLiteral("File could not be read from!  Please make sure file exists.");
const QString kInvalidFormat =
    QStringLiteral("File cannot be opened!  Invalid format (it may not be an OVK record)");
const QString kQuestion = QStringLiteral("Do you wish to save your changes?");

// The worked example: 1/2/97, Soup, Water + line break + Salt, nothing, Me.
const QByteArray kSoup = QByteArray::fromHex("312F322F39370000 536F75700000 "
                                             "57617465720D0A53616C740000 0000 4D650000");
// The file holds CR LF inside Ingredients while the field holds a bare newline, so loading and
// saving must convert in both directions for the bytes to match kSoup again.
const Fields kSoupFields{"1/2/97", "Soup", "Water\nSalt", "", "Me"};

} // namespace

// Each test queues the answers for the fake dialogs and boxes before it gives the command, because
// the command runs to its end within that one call. The row functions ending in _data feed the
// test of the same name.
class TestDocumentCommands : public QObject {
    Q_OBJECT
private slots:
    void saveAsWritesTheRecordAndAdoptsTheName();
    void saveWritesToTheWindowsOwnFile();
    void saveFailuresChangeNothing_data();
    void saveFailuresChangeNothing();
    void cancelledDialogsChangeNothing();
    void saveQuestion_data();
    void saveQuestion();
    void yesOnNeverSavedWindowRunsSaveAs_data();
    void yesOnNeverSavedWindowRunsSaveAs();
    void exitAsksEachChangedWindowLeastRecentFirst();
    void failedSaveAtTheQuestionKeepsTheWindow_data();
    void failedSaveAtTheQuestionKeepsTheWindow();
    void exitStopsAtAFailedSave();
    void inPlaceSaveThatCannotBeUndoneSaysWhereTheCopyIs();
    void openLoadsTheRecipe_data();
    void openLoadsTheRecipe();
    void openRejectsWhatIsNoRecord_data();
    void openRejectsWhatIsNoRecord();
    void openWhileTheFileIsBusy_data();
    void openWhileTheFileIsBusy();
    void readFailingPartWayKeepsWhatWasRead_data();
    void readFailingPartWayKeepsWhatWasRead();
    void openAtTheWindowLimit();
    void dialogsFollowTheCurrentDirectory();
};

// Follows a new recipe through its first save: what the dialog is asked for, the bytes written,
// and the window's state afterwards.
void TestDocumentCommands::saveAsWritesTheRecordAndAdoptsTheName() {
    MainFixture f({.window = MainSetup::Shown});
    const QString folder = QDir::currentPath();
    RecipeWindow* c = f.newWindow();
    fill(c, kSoupFields);
    f.fakes.fileDialogs.saveAnswers << QDir(folder).filePath("Soup.txt");
    f.main->saveRecipe(); // no file yet: Save runs Save As

    QCOMPARE(f.fakes.fileDialogs.saveRequests.size(), 1);
    const FileDialogs::Request& r = f.fakes.fileDialogs.saveRequests.first();
    QCOMPARE(r.title, QString("Save File As..."));
    QCOMPARE(r.filters, QStringList({"Text Files (*.txt)", "All Files (*.*)"}));
    QCOMPARE(r.defaultSuffix, QString("txt"));
    QCOMPARE(r.initialDir, folder);
    // The name offered is the text of the Recipe Name field, without a suffix.
    QCOMPARE(r.proposed, QString("Soup"));
    QVERIFY(r.confirmOverwrite);
    QCOMPARE(readBytes("Soup.txt"), kSoup);
    QCOMPARE(c->windowTitle(), QString("Soup"));
    // From here on the window has a file of its own and no marks, which is why the close below
    // puts up no question.
    QVERIFY(c->document()->savesToFile());
    QVERIFY(!anyModified(c));

    f.main->closeRecipe();
    QCOMPARE(f.windowsAfterSettle(), 0);
    QVERIFY(f.fakes.messages.calls.isEmpty());
}

// Checks that Save goes to the file the window was opened from, even after the current directory
// has moved elsewhere.
void TestDocumentCommands::saveWritesToTheWindowsOwnFile() {
    MainFixture f({.window = MainSetup::Shown});
    QDir().mkpath("a");
    QDir().mkpath("b");
    // Made absolute now, while the scratch directory is still current; a relative path would point
    // elsewhere once Save As has moved to b.
    const QString a = QDir("a").absoluteFilePath("r.txt");
    const QString b = QDir("b").absolutePath();
    writeBytes(a, kSoup);
    RecipeWindow* opened = f.open(a);
    QCOMPARE(opened->windowTitle(), QString("Soup"));

    // Another window's Save As moves the current directory to b.
    RecipeWindow* other = f.newWindow();
    fill(other, {"", "Other", "", "", ""});
    f.fakes.fileDialogs.saveAnswers << b + "/other.txt";
    f.main->saveRecipeAs();

    // Save acts on the active window, and the new window took over that place when it was made.
    f.main->mdiArea()->setActiveSubWindow(opened);
    QCOMPARE(f.main->recipes().activeWindow(), opened);
    edit(opened, RecipeField::Date, "2/2/97");
    f.main->saveRecipe();

    // The one request is the other window's Save As; saving the opened recipe asked for no name.
    QCOMPARE(f.fakes.fileDialogs.saveRequests.size(), 1);
    QVERIFY(readBytes(a).startsWith("2/2/97"));
    // Never a file named after the caption.
    QCOMPARE(QDir::currentPath(), b);
    // A save that went by the caption would have left a file named after "Soup" in one of these
    // two folders.
    QCOMPARE(QDir(b).entryList(QDir::Files), QStringList{"other.txt"});
    QCOMPARE(QFileInfo(a).dir().entryList(QDir::Files), QStringList{"r.txt"});
    QVERIFY(f.fakes.messages.calls.isEmpty());
}

// Runs every fault through both Save and Save As. The call type separates the question-style error
// box from the general error report, which shows the bare error number.
void TestDocumentCommands::saveFailuresChangeNothing_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("viaSaveAs");
    QTest::addColumn<int>("callType");
    QTest::addColumn<QString>("text");
    const int ask = FakeMessageBoxes::Call::Ask;
    const int general = FakeMessageBoxes::Call::General;
    for (bool saveAs : {false, true}) {
        const char* how = saveAs ? "Save As" : "Save";
        QTest::addRow("%s: file cannot be created", how)
            << "create" << saveAs << ask << kSaveFailed;
        QTest::addRow("%s: another program has it", how)
            << "locked" << saveAs << ask << kSaveFailed;
        // The digit in the fault's name says which write call is to fail.
        QTest::addRow("%s: first write fails", how)
            << "write1" << saveAs << general << "I/O error 28";
        QTest::addRow("%s: a later write fails", how)
            << "write4" << saveAs << general << "I/O error 28";
        QTest::addRow("%s: commit fails", how) << "commit" << saveAs << general << "I/O error 28";
        QTest::addRow("%s: the file system's sync fails", how)
            << "sync" << saveAs << general << "I/O error 5";
        QTest::addRow("%s: closing the new file fails", how)
            << "close" << saveAs << general << "I/O error 5";
    }
}

// Sets up a changed window over an existing r.txt, injects one fault and saves. Whatever the
// fault, there must be one message, the old bytes on disk, no extra file in the folder, and a
// window that still knows it is changed.
void TestDocumentCommands::saveFailuresChangeNothing() {
    QFETCH(QString, fault);
    QFETCH(bool, viaSaveAs);
    QFETCH(int, callType);
    QFETCH(QString, text);
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("r.txt", kSoup);
    RecipeWindow* c = nullptr;
    // The Save As route picks the existing r.txt as its target, so here too there is an old file
    // that a failed save could damage.
    if (viaSaveAs) {
        c = f.newWindow();
        fill(c, {"", "Stew", "", "", ""});
        f.fakes.fileDialogs.saveAnswers << "r.txt";
    } else {
        c = f.open("r.txt");
        edit(c, RecipeField::RecipeName, "Stew");
    }
    // Taken before the save as the state to compare with, since it differs by route: the opened
    // window has a file to save to, while the new one has none.
    const QString caption = c->windowTitle();
    const int savesToFile = int(c->document()->savesToFile());

    // Declared outside the branches so that the lock is held while the save runs.
    std::unique_ptr<OtherProgramLock> other;
    FaultyFileSystem& files = f.fakes.files;
    if (fault == "create") {
        files.writeOpenFailures = 1;
        files.failOpenWrite = 13;
    } else if (fault == "locked") {
        if (!OtherProgramLock::available())
            QSKIP("needs flock(1)");
        other = std::make_unique<OtherProgramLock>("r.txt", "-x");
        QVERIFY(other->holding());
    } else if (fault == "commit") {
        files.failCommit = true;
    } else if (fault == "sync" || fault == "close") {
        SyscallFaults faults("r.txt", "state");
        faults.fail(fault == "sync" ? SyscallFaults::Sync : SyscallFaults::Close,
                    SyscallFaults::NewContent, EIO);
        files.useSyscalls(faults.calls());
    } else {
        // Skips the five letters of "write": "write4" gives 4, so the fourth write call fails.
        files.failWriteCall = fault.mid(5).toInt();
    }
    if (viaSaveAs)
        f.main->saveRecipeAs();
    else
        f.main->saveRecipe();

    // One message exactly: the failure is reported, and reported once.
    QCOMPARE(f.fakes.messages.calls.size(), 1);
    QCOMPARE(int(f.fakes.messages.calls[0].type), callType);
    QCOMPARE(f.fakes.messages.calls[0].text, text);
    if (callType == FakeMessageBoxes::Call::Ask) {
        QCOMPARE(f.fakes.messages.calls[0].kind, MessageBoxes::Kind::Error);
        QCOMPARE(f.fakes.messages.calls[0].buttons, MessageBoxes::Buttons(MessageBoxes::Ok));
    }
    QCOMPARE(readBytes("r.txt"), kSoup);
    // The patterns match r.txt with anything after it, and the same with a leading dot, so a
    // temporary file left behind would appear as a second entry.
    QCOMPARE(QDir::current().entryList({"r.txt*", ".r.txt*"}, QDir::Files | QDir::Hidden),
             QStringList{"r.txt"});
    QCOMPARE(c->windowTitle(), caption);
    QCOMPARE(int(c->document()->savesToFile()), savesToFile);
    // The mark must survive, or closing the window now would drop the edit without asking.
    QVERIFY(c->document()->isFieldModified(RecipeField::RecipeName));
}

// No answers are queued in this test, so each dialog comes back as cancelled.
void TestDocumentCommands::cancelledDialogsChangeNothing() {
    MainFixture f({.window = MainSetup::Shown});
    const QString folder = QDir::currentPath();
    f.main->openRecipe(); // cancelled
    QCOMPARE(f.main->recipes().count(), 0);
    RecipeWindow* c = f.newWindow();
    fill(c, {"", "Pie", "", "", ""});
    f.main->saveRecipe(); // Save As, cancelled
    QCOMPARE(c->windowTitle(), QString("Untitled1"));
    QVERIFY(!c->document()->savesToFile());
    QVERIFY(c->document()->isFieldModified(RecipeField::RecipeName));
    QCOMPARE(QDir::currentPath(), folder);
    QVERIFY(f.fakes.messages.calls.isEmpty());
    // The marks stay, so closing still asks.
    f.main->closeRecipe();
    // No answer was queued for the question either, and the window still closes without being
    // saved.
    QCOMPARE(f.fakes.messages.texts(), QStringList{kQuestion});
    QCOMPARE(f.windowsAfterSettle(), 0);
}

// Changes each field on its own, because any single mark must be enough to bring up the question.
// In the first row the Yes is queued but must go unused.
void TestDocumentCommands::saveQuestion_data() {
    QTest::addColumn<int>("field"); // -1: nothing edited
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addRow("unchanged: nothing asked") << -1 << int(MessageBoxes::Yes) << false;
    const char* names[] = {"Date", "Recipe Name", "Ingredients", "Directions", "Recipe From"};
    for (int i = 0; i < kRecipeFieldCount; ++i)
        QTest::addRow("%s changed, Yes", names[i]) << i << int(MessageBoxes::Yes) << true;
    QTest::addRow("No") << int(RecipeField::Directions) << int(MessageBoxes::No) << false;
    // Closing the box counts as No: the window goes and the file stays as it was.
    QTest::addRow("box closed") << int(RecipeField::RecipeFrom) << int(MessageBoxes::None) << false;
}

void TestDocumentCommands::saveQuestion() {
    QFETCH(int, field);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("r.txt", kSoup);
    RecipeWindow* c = f.open("r.txt");
    if (field >= 0)
        edit(c, Field(field), "X");
    f.fakes.messages.answers << MessageBoxes::Button(answer);
    f.main->closeRecipe();

    if (field < 0) {
        QVERIFY(f.fakes.messages.calls.isEmpty());
    } else {
        QCOMPARE(f.fakes.messages.calls.size(), 1);
        const FakeMessageBoxes::Call& q = f.fakes.messages.calls[0];
        QCOMPARE(q.kind, MessageBoxes::Kind::Confirm);
        QCOMPARE(q.text, kQuestion);
        QCOMPARE(q.buttons, MessageBoxes::Buttons(MessageBoxes::Yes | MessageBoxes::No));
    }
    // Covers both outcomes at once. "X" differs from all five texts in kSoup, so the bytes change
    // exactly when the edit was saved.
    QCOMPARE(readBytes("r.txt") != kSoup, saved);
    if (saved) {
        Fields expected = kSoupFields;
        expected[field] = "X";
        // Reads the saved file back through Open, so that the four untouched fields are checked
        // along with the edited one. Without a window the comparison fails on an empty list
        // instead of following a null pointer.
        QCOMPARE(f.open("r.txt") ? fieldsOf(f.main->recipes().activeWindow()) : Fields(), expected);
        f.main->closeRecipe();
    }
    // The window had a file from the start, so even Yes needs no dialog.
    QCOMPARE(f.fakes.fileDialogs.saveRequests.size(), 0);
    QCOMPARE(f.windowsAfterSettle(), 0);
}

void TestDocumentCommands::yesOnNeverSavedWindowRunsSaveAs_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addRow("name chosen") << "pie.txt";
    // An empty answer stands for the cancelled dialog.
    QTest::addRow("dialog cancelled") << "";
}

// Cancelling Save As after Yes does not keep the window open: it closes in both rows, and the
// recipe is then not on disk. A save that fails is treated differently and keeps the window.
void TestDocumentCommands::yesOnNeverSavedWindowRunsSaveAs() {
    QFETCH(QString, chosen);
    MainFixture f({.window = MainSetup::Shown});
    RecipeWindow* c = f.newWindow();
    fill(c, {"", "Pie", "", "", ""});
    f.fakes.messages.answers << MessageBoxes::Yes;
    f.fakes.fileDialogs.saveAnswers << chosen;
    f.main->closeRecipe();
    QCOMPARE(f.fakes.fileDialogs.saveRequests.size(), 1);
    QCOMPARE(f.fakes.fileDialogs.saveRequests[0].proposed, QString("Pie"));
    QCOMPARE(QFileInfo::exists("pie.txt"), !chosen.isEmpty());
    QCOMPARE(f.fakes.messages.texts(), QStringList{kQuestion});
    QCOMPARE(f.windowsAfterSettle(), 0);
}

// Checks the order of the questions by noting, at each one, how many save dialogs have already
// been shown.
void TestDocumentCommands::exitAsksEachChangedWindowLeastRecentFirst() {
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("a.txt", record({"", "A", "", "", ""}));
    RecipeWindow* a = f.open("a.txt");
    edit(a, RecipeField::Directions, "stir A");
    fill(f.newWindow(), {"", "B", "", "", ""});
    fill(f.newWindow(), {"", "C", "", "", ""});
    f.main->mdiArea()->setActiveSubWindow(a); // least recent now: B, then C, then A
    QCOMPARE(f.main->recipes().activeWindow(), a);

    // B is asked at 0 dialogs, C at 1 after B's, and A at 2 after C's. Had A been asked first, the
    // list would read 0, 0, 1.
    QList<qsizetype> saveDialogsBefore;
    f.fakes.messages.onShow = [&] { saveDialogsBefore << f.fakes.fileDialogs.saveRequests.size(); };
    // Three times Yes but just two file names, because A already has a file and saves without a
    // dialog.
    f.fakes.messages.answers << MessageBoxes::Yes << MessageBoxes::Yes << MessageBoxes::Yes;
    f.fakes.fileDialogs.saveAnswers << "b.txt"
                                    << "c.txt";
    f.main->exitProgram();

    QCOMPARE(f.fakes.messages.texts(), QStringList(3, kQuestion));
    // A, the active one, is asked last: both new windows had their dialog by then.
    QCOMPARE(saveDialogsBefore, (QList<qsizetype>{0, 1, 2}));
    // The names offered show the order of the two new windows, which the identical question texts
    // cannot.
    QStringList proposed;
    for (const FileDialogs::Request& r : f.fakes.fileDialogs.saveRequests)
        proposed << r.proposed;
    QCOMPARE(proposed, QStringList({"B", "C"}));
    QCOMPARE(readBytes("a.txt"), record({"", "A", "", "stir A", ""}));
    QCOMPARE(readBytes("b.txt"), record({"", "B", "", "", ""}));
    QCOMPARE(readBytes("c.txt"), record({"", "C", "", "", ""}));
    QCOMPARE(f.windowsAfterSettle(), 0);
}

// Covers both routes that Yes can take: Save for a window with a file, Save As for a new one.
void TestDocumentCommands::failedSaveAtTheQuestionKeepsTheWindow_data() {
    QTest::addColumn<bool>("newWindow");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::addRow("Save: a write fails") << false << "write"
                                         << "I/O error 28";
    QTest::addRow("Save: file cannot be created") << false << "create" << kSaveFailed;
    QTest::addRow("Save As: a write fails") << true << "write"
                                            << "I/O error 28";
}

// The recipe must not go with a save that failed: the window stays open and
// changed, and its next close asks again.
void TestDocumentCommands::failedSaveAtTheQuestionKeepsTheWindow() {
    QFETCH(bool, newWindow);
    QFETCH(QString, fault);
    QFETCH(QString, error);
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("r.txt", kSoup);
    // A QPointer turns null when its window is destroyed, so the later check can tell whether the
    // window survived without touching freed memory.
    QPointer<RecipeWindow> c = newWindow ? f.newWindow() : f.open("r.txt");
    edit(c, RecipeField::RecipeName, "Stew");
    // One name for each of the two closes: the first save fails, and the second close brings the
    // dialog up again.
    if (newWindow)
        f.fakes.fileDialogs.saveAnswers << "r.txt"
                                        << "r.txt";
    FaultyFileSystem& files = f.fakes.files;
    if (fault == "write") {
        files.failWriteCall = 1;
    } else {
        // Fails a single open, so this fault has worn off by the second close. The write fault
        // stays in force until it is set back to 0 below.
        files.writeOpenFailures = 1;
        files.failOpenWrite = 13;
    }
    f.fakes.messages.answers << MessageBoxes::Yes;
    f.main->closeRecipe();

    // The order matters: first the question, then the error from the save that Yes started.
    QCOMPARE(f.fakes.messages.texts(), QStringList({kQuestion, error}));
    // Pending deletes run before the count, so a window that was merely waiting to be destroyed
    // would not pass as kept.
    QCOMPARE(f.windowsAfterSettle(), 1);
    QVERIFY(c);
    // The close has to be fully called off; a window still marked as closing would not be a usable
    // one.
    QVERIFY(!c->isClosing());
    QCOMPARE(f.main->recipes().activeWindow(), c.data());
    QVERIFY(f.main->action("FileSaveItem")->isEnabled());
    QVERIFY(c->document()->isFieldModified(RecipeField::RecipeName));
    // A failed Save As must not adopt the name it was given, so the new window still has no file.
    QCOMPARE(int(c->document()->savesToFile()), newWindow ? 0 : 1);
    QCOMPARE(readBytes("r.txt"), kSoup);

    // Closed again once the fault is gone: asked again, and Yes saves and closes.
    files.failWriteCall = 0;
    f.fakes.messages.clear();
    f.fakes.messages.answers << MessageBoxes::Yes;
    f.main->closeRecipe();
    QCOMPARE(f.fakes.messages.texts(), QStringList{kQuestion});
    QCOMPARE(f.windowsAfterSettle(), 0);
    // The new window writes its own five texts over r.txt, while the opened one changes the name
    // and keeps the rest of the soup.
    QCOMPARE(readBytes("r.txt"), newWindow ? record({"", "Stew", "", "", ""})
                                           : record({"1/2/97", "Stew", "Water\r\nSalt", "", "Me"}));
}

// Checks that one failed save ends the whole exit: the main window stays, later windows are not
// asked, and a second Exit starts over.
void TestDocumentCommands::exitStopsAtAFailedSave() {
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("a.txt", record({"", "A", "", "", ""}));
    RecipeWindow* a = f.open("a.txt");
    edit(a, RecipeField::Directions, "stir A");
    RecipeWindow* b = f.newWindow(); // active: A is asked first
    fill(b, {"", "B", "", "", ""});
    f.fakes.files.failWriteCall = 1;
    // The second Yes is there in case B is asked after all; the single question in the list below
    // shows that it was not.
    f.fakes.messages.answers << MessageBoxes::Yes << MessageBoxes::Yes;
    f.main->exitProgram();

    // A's save failed: Exit stops there and B is not asked.
    QCOMPARE(f.fakes.messages.texts(), QStringList({kQuestion, "I/O error 28"}));
    // B has no file, so a Yes for it would have shown up as a save dialog.
    QCOMPARE(f.fakes.fileDialogs.saveRequests.size(), 0);
    QVERIFY(f.main->isVisible());
    QCOMPARE(f.windowsAfterSettle(), 2);
    QVERIFY(!a->isClosing() && !b->isClosing());
    // The failed save left the old record whole, without "stir A".
    QCOMPARE(readBytes("a.txt"), record({"", "A", "", "", ""}));

    // The next Exit asks both again and ends once both are saved.
    f.fakes.files.failWriteCall = 0;
    f.fakes.messages.clear();
    f.fakes.messages.answers << MessageBoxes::Yes << MessageBoxes::Yes;
    f.fakes.fileDialogs.saveAnswers << "b.txt";
    f.main->exitProgram();
    QCOMPARE(f.fakes.messages.texts(), QStringList(2, kQuestion));
    QVERIFY(!f.main->isVisible());
    QCOMPARE(f.windowsAfterSettle(), 0);
    QCOMPARE(readBytes("a.txt"), record({"", "A", "", "stir A", ""}));
    QCOMPARE(readBytes("b.txt"), record({"", "B", "", "", ""}));
}

// Forces a save into the existing file itself and makes that fail too, so the user has to be told
// where the earlier version was kept.
void TestDocumentCommands::inPlaceSaveThatCannotBeUndoneSaysWhereTheCopyIs() {
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("r.txt", kSoup);
    const QString state = QDir::current().filePath("state");
    const QByteArray previousStateHome = qgetenv("XDG_STATE_HOME");
    // Sends the program's state folder into the scratch directory, so the copy lands where the
    // test can find it and not in the user's own folders.
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    SyscallFaults faults("r.txt", state + "/larnowe");
    // The first fault prevents a new file from being made, which leaves writing over the target;
    // the second fault then breaks that write.
    faults.fail(SyscallFaults::Open, SyscallFaults::NewContent, EACCES); // the folder is read-only
    faults.fail(SyscallFaults::Write, SyscallFaults::Target, ENOSPC);    // and the device full
    f.fakes.files.useSyscalls(faults.calls());
    RecipeWindow* c = f.open("r.txt");
    edit(c, RecipeField::RecipeName, "Stew");
    f.main->saveRecipe();
    // Put back before the first check, because a failing QCOMPARE returns at once and would leave
    // the variable changed for the tests that follow.
    qputenv("XDG_STATE_HOME", previousStateHome);

    // Picks out the copy by its name: a tilde followed by exactly six characters at the end.
    const QStringList copies = QDir(state + "/larnowe").entryList({"*~??????"}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(QDir(state + "/larnowe").entryList(QDir::Files).size(), 2); // and its note
    const QString copy = state + "/larnowe/" + copies[0];
    QCOMPARE(readBytes(copy), kSoup);
    // The number reported is that of the failed write to the target (ENOSPC), not of the refused
    // new file, which was worked around.
    QCOMPARE(f.fakes.messages.texts(),
             QStringList{"I/O error 28.  The file may be damaged; a copy of it as it was before "
                         "this save is kept in " +
                         copy + "."});
    QVERIFY(c->document()->isFieldModified(RecipeField::RecipeName));
}

// Holds the inputs that Open accepts, including damaged ones. Where the data ends inside a later
// field, the text up to that point is kept and the remaining fields are empty.
void TestDocumentCommands::openLoadsTheRecipe_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Fields>("expected");
    QTest::addColumn<bool>("whole"); // false: the data ended inside a field
    QTest::addRow("worked example") << kSoup << kSoupFields << true;
    // Ten NULs are five empty fields of two NULs each.
    QTest::addRow("all empty") << QByteArray(10, '\0') << Fields(5, "") << true;
    // The longest Date that is accepted; one character more is among the rejected files further
    // down.
    QTest::addRow("48-character Date") << record({QByteArray(48, '7'), "n", "", "", ""})
                                       << Fields{QString(48, '7'), "n", "", "", ""} << true;
    // A single NUL ends the text but not the field: "ab" is kept, "c" is dropped, and the next
    // field starts after the double NUL. The length is passed because the literal contains NULs.
    QTest::addRow("NUL with a character inside the Date")
        << QByteArray("ab\0c\0\0Name\0\0\0\0\0\0\0\0", 18) << Fields{"ab", "Name", "", "", ""}
        << true;
    QTest::addRow("cut short inside Ingredients")
        << QByteArray("d\0\0n\0\0ingr", 10) << Fields{"d", "n", "ingr", "", ""} << false;
    // Ctrl-Z acts as the end of the data, so neither "rest" nor the "f" of the last field is
    // loaded.
    QTest::addRow("Ctrl-Z inside Directions")
        << QByteArray("d\0\0n\0\0i\0\0dir\x1arest\0\0f\0\0", 22) << Fields{"d", "n", "i", "dir", ""}
        << false;
    // Extra bytes after the fifth field are ignored, and the recipe still counts as wholly read.
    QTest::addRow("bytes after the record")
        << kSoup + QByteArray("trailing junk") << kSoupFields << true;
}

void TestDocumentCommands::openLoadsTheRecipe() {
    QFETCH(QByteArray, bytes);
    QFETCH(Fields, expected);
    QFETCH(bool, whole);
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("r.txt", bytes);
    RecipeWindow* c = f.open("r.txt");
    QVERIFY(c);
    QCOMPARE(fieldsOf(c), expected);
    // The caption comes from the Recipe Name field, not from the file's name.
    QCOMPARE(c->windowTitle(), expected[1]);
    QVERIFY(!anyModified(c));
    QVERIFY(f.fakes.messages.calls.isEmpty());
    // What lies beyond the end of the data was not read: saving must not
    // replace the file with the part that was.
    QCOMPARE(int(c->document()->savesToFile()), whole ? 1 : 0);
    // The dialog has no answer queued and is cancelled, so the file must keep every byte,
    // including those that were not loaded.
    if (!whole) {
        f.main->saveRecipe();
        QCOMPARE(f.fakes.fileDialogs.saveRequests.size(), 1);
        QCOMPARE(readBytes("r.txt"), bytes);
    }
    f.main->closeRecipe();
    QVERIFY(f.fakes.messages.calls.isEmpty());
}

// A file is refused when its Date is too long or never ends. The same kinds of damage in a later
// field still load in part, as the rows of openLoadsTheRecipe() show.
void TestDocumentCommands::openRejectsWhatIsNoRecord_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("empty file") << QByteArray();
    QTest::addRow("49-character Date") << record({QByteArray(49, '7'), "", "", "", ""});
    QTest::addRow("ends inside the Date") << QByteArray("1/2/97");
    QTest::addRow("Ctrl-Z inside the Date") << record({"1/2\x1a/97", "", "", "", ""});
    // Its 29 bytes would fit the length of a Date, but the file ends before any NUL.
    QTest::addRow("a text file") << QByteArray("Just some notes\r\nabout soup\r\n");
}

void TestDocumentCommands::openRejectsWhatIsNoRecord() {
    QFETCH(QByteArray, bytes);
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("r.txt", bytes);
    f.open("r.txt");
    QCOMPARE(f.fakes.messages.texts(), QStringList{kInvalidFormat});
    QCOMPARE(f.fakes.messages.calls[0].buttons, MessageBoxes::Buttons(MessageBoxes::Ok));
    // The window that was to show the file must not stay behind empty.
    QCOMPARE(f.windowsAfterSettle(), 0);
    QCOMPARE(f.fakes.messages.calls.size(), 1); // no save question
}

// Makes the file busy in two ways: a real lock held by another process, and failures injected into
// the fake file system.
void TestDocumentCommands::openWhileTheFileIsBusy_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("loaded");
    const int retry = MessageBoxes::Retry;
    QTest::addRow("Retry once the other program lets go")
        << "other program" << QList<int>{retry} << true;
    QTest::addRow("Retry twice") << "injected" << QList<int>{retry, retry} << true;
    QTest::addRow("Abort") << "other program" << QList<int>{int(MessageBoxes::Abort)} << false;
    QTest::addRow("box closed") << "injected" << QList<int>{int(MessageBoxes::None)} << false;
}

void TestDocumentCommands::openWhileTheFileIsBusy() {
    QFETCH(QString, how);
    QFETCH(QList<int>, answers);
    QFETCH(bool, loaded);
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("r.txt", kSoup);
    std::unique_ptr<OtherProgramLock> other;
    if (how == "other program") {
        if (!OtherProgramLock::available())
            QSKIP("needs flock(1)");
        other = std::make_unique<OtherProgramLock>("r.txt", "-x");
        QVERIFY(other->holding());
        // The user frees the file while the box is up.
        f.fakes.messages.onShow = [&] {
            // In the Abort row the lock stays in place, so the file is still busy after the
            // answer.
            if (loaded)
                other->release();
        };
    } else {
        // One failed open for each answer: with two Retries, two opens fail and the third
        // succeeds; with the box closed, the single failure is the last try.
        f.fakes.files.readFailures = int(answers.size());
        f.fakes.files.failOpenRead = 11;
    }
    for (int a : answers)
        f.fakes.messages.answers << MessageBoxes::Button(a);
    RecipeWindow* c = f.open("r.txt");

    // The box appears once per failed open, so two Retries show the same text twice.
    QCOMPARE(f.fakes.messages.texts(), QStringList(answers.size(), kCannotRead));
    QCOMPARE(f.fakes.messages.calls[0].kind, MessageBoxes::Kind::Error);
    QCOMPARE(f.fakes.messages.calls[0].buttons,
             MessageBoxes::Buttons(MessageBoxes::Abort | MessageBoxes::Retry));
    QVERIFY(c);
    QCOMPARE(c->document()->savesToFile(), loaded);
    // Giving up still leaves a window open, with five empty fields and no caption.
    QCOMPARE(fieldsOf(c), loaded ? kSoupFields : Fields(5, ""));
    QCOMPARE(c->windowTitle(), loaded ? QString("Soup") : QString());
    QCOMPARE(f.windowsAfterSettle(), 1);
    if (!loaded) {
        // Nothing was read: Save asks for a name rather than overwrite the file.
        other.reset();
        c->lineEdit(RecipeField::RecipeName)->insert("zz");
        f.main->saveRecipe();
        // With the lock gone a write to r.txt could succeed, so the unchanged bytes show that Save
        // did not aim at it.
        QCOMPARE(f.fakes.fileDialogs.saveRequests.size(), 1);
        QCOMPARE(readBytes("r.txt"), kSoup);
    }
}

// The Date takes bytes 0 to 7 and the name 8 to 13, each with its two NULs. Failing after 8
// therefore keeps just the Date, and after 18 stops four bytes into Ingredients.
void TestDocumentCommands::readFailingPartWayKeepsWhatWasRead_data() {
    QTest::addColumn<int>("failAfter");
    QTest::addColumn<Fields>("expected");
    QTest::addRow("inside the Date") << 3 << Fields(5, "");
    QTest::addRow("after the Date") << 8 << Fields{"1/2/97", "", "", "", ""};
    QTest::addRow("inside Ingredients") << 18 << Fields{"1/2/97", "Soup", "", "", ""};
}

// Differs from a file that simply ends early: here the error is reported, and the field being read
// is left empty instead of keeping its first part.
void TestDocumentCommands::readFailingPartWayKeepsWhatWasRead() {
    QFETCH(int, failAfter);
    QFETCH(Fields, expected);
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("r.txt", kSoup);
    f.fakes.files.failReadAfter = failAfter;
    RecipeWindow* c = f.open("r.txt");
    QCOMPARE(f.fakes.messages.calls.size(), 1);
    QCOMPARE(int(f.fakes.messages.calls[0].type), int(FakeMessageBoxes::Call::General));
    QCOMPARE(f.fakes.messages.calls[0].text, QString("I/O error 5"));
    QCOMPARE(f.windowsAfterSettle(), 1);
    QCOMPARE(fieldsOf(c), expected);
    // The caption is the file's name even in the row where "Soup" was read, because the load did
    // not complete.
    QCOMPARE(c->windowTitle(), QString("r.txt"));
    QVERIFY(!anyModified(c));

    // What was read is only part of the recipe: Save asks for a name instead
    // of writing it over the whole file.
    QVERIFY(!c->document()->savesToFile());
    f.main->saveRecipe();
    QCOMPARE(f.fakes.fileDialogs.saveRequests.size(), 1);
    QCOMPARE(readBytes("r.txt"), kSoup);
}

// Ten windows are the limit. Opening one more must give the message and leave the ten as they are.
void TestDocumentCommands::openAtTheWindowLimit() {
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("r.txt", kSoup);
    for (int i = 0; i < 10; ++i)
        f.newWindow();
    f.open("r.txt");
    QCOMPARE(f.fakes.messages.texts(),
             QStringList{"Too many windows open, please close one before trying this operation "
                         "again."});
    QCOMPARE(f.main->recipes().count(), 10);
    // The captions show that no existing window was taken over for the file.
    for (int i = 0; i < 10; ++i)
        QVERIFY(f.main->recipes().windowAt(i)->windowTitle().startsWith("Untitled"));
}

// Follows the current directory from the start folder to one and then two, and checks that each
// dialog begins in the folder last used.
void TestDocumentCommands::dialogsFollowTheCurrentDirectory() {
    MainFixture f({.window = MainSetup::Shown});
    const QString start = QDir::currentPath();
    QDir().mkpath("one");
    QDir().mkpath("two");
    // Both paths are made absolute before the first dialog, since the opens and saves below move
    // the directory that relative names depend on.
    const QString one = QDir("one").absolutePath();
    const QString two = QDir("two").absolutePath();
    writeBytes(one + "/r.txt", kSoup);

    f.open(one + "/r.txt");
    QCOMPARE(f.fakes.fileDialogs.openRequests[0].title, QString("Open File"));
    QCOMPARE(f.fakes.fileDialogs.openRequests[0].filters,
             QStringList({"Text Files (*.txt)", "All files (*.*)"}));
    QCOMPARE(f.fakes.fileDialogs.openRequests[0].defaultSuffix, QString("txt"));
    QVERIFY(f.fakes.fileDialogs.openRequests[0].mustExist);
    QCOMPARE(f.fakes.fileDialogs.openRequests[0].initialDir, start);
    QCOMPARE(QDir::currentPath(), one);

    f.main->openRecipe(); // cancelled: the folder stays
    QCOMPARE(f.fakes.fileDialogs.openRequests[1].initialDir, one);
    // Open offers the file opened last, with its full path.
    QCOMPARE(f.fakes.fileDialogs.openRequests[1].proposed, one + "/r.txt");

    fill(f.newWindow(), {"", "Pie", "", "", ""});
    f.fakes.fileDialogs.saveAnswers << two + "/pie.txt";
    f.main->saveRecipeAs();
    QCOMPARE(f.fakes.fileDialogs.saveRequests[0].initialDir, one);
    QCOMPARE(QDir::currentPath(), two);

    // A name without a folder is taken in the current directory.
    fill(f.newWindow(), {"", "Tart", "", "", ""});
    f.fakes.fileDialogs.saveAnswers << "tart.txt";
    f.main->saveRecipeAs();
    QCOMPARE(f.fakes.fileDialogs.saveRequests[1].initialDir, two);
    QVERIFY(QFileInfo::exists(two + "/tart.txt"));

    // Open and Save As share one folder: after saving into two, the next Open starts there as
    // well.
    f.main->openRecipe();
    QCOMPARE(f.fakes.fileDialogs.openRequests[2].initialDir, two);
    QVERIFY(f.fakes.messages.calls.isEmpty());
}

QTEST_MAIN(TestDocumentCommands)
#include "tst_documentcommands.moc"
