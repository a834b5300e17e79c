// Open, Save, Save As, Close and the save question, through faked dialogs
// and boxes over real files (with faults injected where a failure is wanted).

#include "fakefiles.h"
#include "mainfixture.h"

#include "documents/childwin.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

using namespace larnowe;
using namespace larnowe::test;

using Field = TMDIChild::Field;
using Fields = QStringList; // the five texts in file order

// Lets QTest::addColumn and QFETCH carry a Field; the tables of editsKeepTheRecipesEncoding and
// fieldLimits have a column of this type.
Q_DECLARE_METATYPE(larnowe::TMDIChild::Field)

namespace {

// The messages are spelled out here and not taken from the program, so a change of wording there
// fails these tests. They also tell the boxes apart: several tests compare only the list of texts
// that came up.
const QString kSaveFailed = QStringLiteral("An error occurred while saving");
const QString kCannotRead =
    QStringLiteral("File could not be read from!  Please make sure file exists.");
const QString kInvalidFormat =
    QStringLiteral("File cannot be opened!  Invalid format (it may not be an OVK record)");
const QString kQuestion = QStringLiteral("Do you wish to save your changes?");

// The worked example: 1/2/97, Soup, Water + line break + Salt, nothing, Me.
const QByteArray kSoup = QByteArray::fromHex("312F322F39370000 536F75700000 "
                                             "57617465720D0A53616C740000 0000 4D650000");
// The same record as the fields show it: the CR LF inside Ingredients becomes a single line feed,
// and the empty Directions stays an empty string. The file is 33 bytes long, with the fields
// starting at offsets 0, 8, 14, 27 and 29, which the read fault offsets further down rely on.
const Fields kSoupFields{"1/2/97", "Soup", "Water\nSalt", "", "Me"};

// Builds the file form of a recipe: each field is followed by two NUL bytes, an empty one as well,
// so five empty fields give 10 bytes. The bytes go in as they are, with no encoding and no line
// break conversion, so callers choose both.
QByteArray record(const QList<QByteArray>& five) {
    QByteArray out;
    for (const QByteArray& f : five)
        out += f + QByteArray(2, '\0');
    return out;
}

// Goes through the fields by number, so the result is in file order and can be compared with a
// Fields list directly.
Fields fieldsOf(const TMDIChild* c) {
    Fields out;
    for (int i = 0; i < TMDIChild::FieldCount; ++i)
        out << c->fieldText(Field(i));
    return out;
}

// Asks each field for its own mark, so a save that clears the marks of only some fields is still
// noticed.
bool anyModified(const TMDIChild* c) {
    for (int i = 0; i < TMDIChild::FieldCount; ++i)
        if (c->isFieldModified(Field(i)))
            return true;
    return false;
}

// An edit as the user would leave it: new text, modified mark set.
void edit(TMDIChild* c, Field f, const QString& text) {
    // The text goes in before the mark is set, because QLineEdit::setText clears the modified flag
    // and the other order could lose it. This path also gets past the limits that typing and
    // pasting meet, which noSwitchToUtf8ThatWouldOutgrowTheDate uses to place a text the keyboard
    // cannot.
    c->setFieldText(f, text);
    if (auto* e = qobject_cast<QLineEdit*>(c->fieldWidget(f)))
        e->setModified(true);
    else
        qobject_cast<QPlainTextEdit*>(c->fieldWidget(f))->document()->setModified(true);
}

// Marks all five fields as modified, the empty ones too. The list must have five entries, since it
// is indexed by field number.
void fill(TMDIChild* c, const Fields& five) {
    for (int i = 0; i < TMDIChild::FieldCount; ++i)
        edit(c, Field(i), five[i]);
}

// Types text as key presses, one character (code point) at a time; unlike
// QTest::keyClicks it takes any character.
void type(QWidget* w, const QString& text) {
    w->setFocus();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character beyond the basic plane takes two UTF-16 units and must arrive in one key
        // press, or the widget would get half a character. For "a🍮", of size 3, the loop sends one
        // unit at index 0 and two at index 1, then steps past the end. A high surrogate with
        // nothing after it goes out alone.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n - 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

// Every test makes its own Docs, so queued answers, recorded calls and injected faults do not pass
// from one test to the next. Answers are queued before the click that needs them, because the
// dialogs and boxes are answered during that click.
struct Docs : MainFixture {
    // The window is shown because type() needs widgets that can take focus, and
    // exitStopsAtAFailedSave tells a refused Exit from a finished one by isVisible().
    Docs() { main->show(); }
    FakeMessageBoxes& boxes() { return fakes.messages; }
    FakeFileDialogs& dialogs() { return fakes.fileDialogs; }
    // Goes through the menu handler like a user would and relies on the new window becoming the
    // active one.
    TMDIChild* newWindow() {
        main->FileNewItemClick();
        return main->recipes().active();
    }
    // Open through the dialog; the window it made, if it is still there.
    TMDIChild* open(const QString& path) {
        // Each open queues one answer; a FileOpenItemClick with none queued counts as a cancelled
        // dialog. When the file is rejected or the window limit is reached, the result is whatever
        // window is active then, possibly none, so such tests ignore it.
        dialogs().openAnswers << path;
        main->FileOpenItemClick();
        return main->recipes().active();
    }
    int windowsAfterSettle() {
        settle();
        return main->recipes().count();
    }
};

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot named x_data first to fill
// the table for x. A failed QCOMPARE or QVERIFY returns from the test function at once, so
// anything that must be undone has to be done before the checks or by a destructor.
class TestDocuments : public QObject {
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
    void unchangedRecipeComesBackByteForByte_data();
    void unchangedRecipeComesBackByteForByte();
    void editsKeepTheRecipesEncoding_data();
    void editsKeepTheRecipesEncoding();
    void fieldLimits_data();
    void fieldLimits();
    void longestNonAsciiDateLoadsBack_data();
    void longestNonAsciiDateLoadsBack();
    void noSwitchToUtf8ThatWouldOutgrowTheDate();
};

void TestDocuments::saveAsWritesTheRecordAndAdoptsTheName() {
    Docs f;
    const QString folder = QDir::currentPath();
    TMDIChild* c = f.newWindow();
    fill(c, kSoupFields);
    f.dialogs().saveAnswers << QDir(folder).filePath("Soup.txt");
    f.main->FileSaveItemClick(); // no file yet: Save runs Save As

    QCOMPARE(f.dialogs().saveRequests.size(), 1);
    const FileDialogs::Request& r = f.dialogs().saveRequests.first();
    QCOMPARE(r.title, QString("Save File As..."));
    QCOMPARE(r.filters, QStringList({"Text Files (*.txt)", "All Files (*.*)"}));
    QCOMPARE(r.defaultSuffix, QString("txt"));
    QCOMPARE(r.initialDir, folder);
    // The proposal comes from the Recipe Name field. The caption would not do, since typing does
    // not change it: a new window keeps a caption such as Untitled1 until it is saved.
    QCOMPARE(r.proposed, QString("Soup"));
    QVERIFY(r.confirmOverwrite);
    QCOMPARE(readBytes("Soup.txt"), kSoup);
    QCOMPARE(c->windowTitle(), QString("Soup"));
    QCOMPARE(c->HasFile, 1);
    QVERIFY(!anyModified(c));

    // With the marks cleared by the save, closing must not bring up the save question.
    f.main->FileCloseItemClick();
    QCOMPARE(f.windowsAfterSettle(), 0);
    QVERIFY(f.boxes().calls.isEmpty());
}

void TestDocuments::saveWritesToTheWindowsOwnFile() {
    Docs f;
    QDir().mkpath("a");
    QDir().mkpath("b");
    // The path is made absolute while the current directory is still the starting one; after the
    // Save As below a relative name would point somewhere else.
    const QString a = QDir("a").absoluteFilePath("r.txt");
    const QString b = QDir("b").absolutePath();
    writeBytes(a, kSoup);
    TMDIChild* opened = f.open(a);
    QCOMPARE(opened->windowTitle(), QString("Soup"));

    // Another window's Save As moves the current directory to b.
    TMDIChild* other = f.newWindow();
    fill(other, {"", "Other", "", "", ""});
    f.dialogs().saveAnswers << b + "/other.txt";
    f.main->FileSaveAsItemClick();

    // The window made last is the active one, and Save works on the active window, so the opened
    // recipe has to be brought back first.
    f.main->mdiArea()->setActiveSubWindow(opened);
    QCOMPARE(f.main->recipes().active(), opened);
    edit(opened, TMDIChild::Date, "2/2/97");
    f.main->FileSaveItemClick();

    // The one request is from the other window's Save As. Save on the opened recipe must go
    // straight to its file.
    QCOMPARE(f.dialogs().saveRequests.size(), 1);
    QVERIFY(readBytes(a).startsWith("2/2/97"));
    // Never a file named after the caption.
    QCOMPARE(QDir::currentPath(), b);
    QCOMPARE(QDir(b).entryList(QDir::Files), QStringList{"other.txt"});
    QCOMPARE(QFileInfo(a).dir().entryList(QDir::Files), QStringList{"r.txt"});
    QVERIFY(f.boxes().calls.isEmpty());
}

void TestDocuments::saveFailuresChangeNothing_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("viaSaveAs");
    QTest::addColumn<int>("callType");
    QTest::addColumn<QString>("text");
    // The two kinds of box mark how far the save got. A file that cannot be opened for writing
    // gives the program's own error text in an Ask box; a failure from the first write onwards
    // gives a General box with the system's error number.
    const int ask = FakeMessageBoxes::Call::Ask;
    const int general = FakeMessageBoxes::Call::General;
    // Every fault runs through both commands, which makes 14 rows. Save As is aimed at an existing
    // file, so it has old content to lose just as Save does.
    for (bool saveAs : {false, true}) {
        const char* how = saveAs ? "Save As" : "Save";
        QTest::addRow("%s: file cannot be created", how)
            << "create" << saveAs << ask << kSaveFailed;
        QTest::addRow("%s: another program has it", how)
            << "locked" << saveAs << ask << kSaveFailed;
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

void TestDocuments::saveFailuresChangeNothing() {
    QFETCH(QString, fault);
    QFETCH(bool, viaSaveAs);
    QFETCH(int, callType);
    QFETCH(QString, text);
    Docs f;
    writeBytes("r.txt", kSoup);
    TMDIChild* c = nullptr;
    if (viaSaveAs) {
        c = f.newWindow();
        fill(c, {"", "Stew", "", "", ""});
        f.dialogs().saveAnswers << "r.txt";
    } else {
        // The recipe is opened before any fault or lock is set up. An exclusive lock taken earlier
        // would stop the open itself with the Abort and Retry box.
        c = f.open("r.txt");
        edit(c, TMDIChild::RecipeName, "Stew");
    }
    // Caption and HasFile are noted before the save because they differ between the two ways: the
    // new window has no file yet, the opened one has.
    const QString caption = c->windowTitle();
    const int hasFile = c->HasFile;

    std::unique_ptr<OtherProgramLock> other;
    FaultyFileSystem& files = f.fakes.files;
    if (fault == "create") {
        files.writeOpenFailures = 1;
        files.failOpenWrite = 13;
    } else if (fault == "locked") {
        // The lock has to be held by another process to stand for another program, so the row
        // depends on an outside tool and is skipped where that is not installed.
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
        // The digit after "write" says which write call fails: for "write4", mid(5) gives "4", so
        // three writes succeed first. That checks that a partly written record does not reach
        // r.txt.
        files.failWriteCall = fault.mid(5).toInt();
    }
    if (viaSaveAs)
        f.main->FileSaveAsItemClick();
    else
        f.main->FileSaveItemClick();

    QCOMPARE(f.boxes().calls.size(), 1);
    QCOMPARE(int(f.boxes().calls[0].type), callType);
    QCOMPARE(f.boxes().calls[0].text, text);
    if (callType == FakeMessageBoxes::Call::Ask) {
        QCOMPARE(f.boxes().calls[0].kind, MessageBoxes::Kind::Error);
        QCOMPARE(f.boxes().calls[0].buttons, MessageBoxes::Buttons(MessageBoxes::Ok));
    }
    QCOMPARE(readBytes("r.txt"), kSoup);
    // Hidden files are listed too, and names that begin with r.txt or .r.txt, so a temporary file
    // left beside the recipe by the failed save would show up here.
    QCOMPARE(QDir::current().entryList({"r.txt*", ".r.txt*"}, QDir::Files | QDir::Hidden),
             QStringList{"r.txt"});
    QCOMPARE(c->windowTitle(), caption);
    QCOMPARE(c->HasFile, hasFile);
    // The mark must survive, or closing the window would drop the edit without asking.
    QVERIFY(c->isFieldModified(TMDIChild::RecipeName));
}

void TestDocuments::cancelledDialogsChangeNothing() {
    Docs f;
    const QString folder = QDir::currentPath();
    f.main->FileOpenItemClick(); // cancelled
    QCOMPARE(f.main->recipes().count(), 0);
    TMDIChild* c = f.newWindow();
    fill(c, {"", "Pie", "", "", ""});
    // No file name is queued, so the Save As that Save falls back to is cancelled. The name, the
    // marks and the current directory must all stay as they were.
    f.main->FileSaveItemClick(); // Save As, cancelled
    QCOMPARE(c->windowTitle(), QString("Untitled1"));
    QCOMPARE(c->HasFile, 0);
    QVERIFY(c->isFieldModified(TMDIChild::RecipeName));
    QCOMPARE(QDir::currentPath(), folder);
    QVERIFY(f.boxes().calls.isEmpty());
    // The marks stay, so closing still asks.
    f.main->FileCloseItemClick();
    QCOMPARE(f.boxes().texts(), QStringList{kQuestion});
    QCOMPARE(f.windowsAfterSettle(), 0);
}

void TestDocuments::saveQuestion_data() {
    // The column holds a field number so that one test body can edit any field; -1 stands for no
    // edit. The unchanged row still queues Yes, but what it checks is that no box comes up at all.
    QTest::addColumn<int>("field"); // -1: nothing edited
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addRow("unchanged: nothing asked") << -1 << int(MessageBoxes::Yes) << false;
    // These names only label the rows, but they are indexed by field number and so must keep the
    // order of the Field values.
    const char* names[] = {"Date", "Recipe Name", "Ingredients", "Directions", "Recipe From"};
    for (int i = 0; i < TMDIChild::FieldCount; ++i)
        QTest::addRow("%s changed, Yes", names[i]) << i << int(MessageBoxes::Yes) << true;
    QTest::addRow("No") << int(TMDIChild::Directions) << int(MessageBoxes::No) << false;
    // Closing the box without a choice acts like No: the file keeps its old bytes and the window
    // still closes.
    QTest::addRow("box closed") << int(TMDIChild::RecipeFrom) << int(MessageBoxes::None) << false;
}

void TestDocuments::saveQuestion() {
    QFETCH(int, field);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    Docs f;
    writeBytes("r.txt", kSoup);
    TMDIChild* c = f.open("r.txt");
    if (field >= 0)
        edit(c, Field(field), "X");
    f.boxes().answers << MessageBoxes::Button(answer);
    f.main->FileCloseItemClick();

    if (field < 0) {
        QVERIFY(f.boxes().calls.isEmpty());
    } else {
        QCOMPARE(f.boxes().calls.size(), 1);
        const FakeMessageBoxes::Call& q = f.boxes().calls[0];
        QCOMPARE(q.kind, MessageBoxes::Kind::Confirm);
        QCOMPARE(q.text, kQuestion);
        QCOMPARE(q.buttons, MessageBoxes::Buttons(MessageBoxes::Yes | MessageBoxes::No));
    }
    // One comparison covers both outcomes: the file must differ from the original exactly when the
    // row expects a save.
    QCOMPARE(readBytes("r.txt") != kSoup, saved);
    if (saved) {
        Fields expected = kSoupFields;
        expected[field] = "X";
        // Reads the file back through the program itself, so the edited field must hold X and the
        // other four must be untouched.
        QCOMPARE(f.open("r.txt") ? fieldsOf(f.main->recipes().active()) : Fields(), expected);
        f.main->FileCloseItemClick();
    }
    // The window has a file of its own, so Yes must write there without asking for a name.
    QCOMPARE(f.dialogs().saveRequests.size(), 0);
    QCOMPARE(f.windowsAfterSettle(), 0);
}

void TestDocuments::yesOnNeverSavedWindowRunsSaveAs_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addRow("name chosen") << "pie.txt";
    // An empty answer stands for a cancelled dialog. The window closes in that row as well and no
    // file is written; only a save that was tried and failed keeps the window open.
    QTest::addRow("dialog cancelled") << "";
}

void TestDocuments::yesOnNeverSavedWindowRunsSaveAs() {
    QFETCH(QString, chosen);
    Docs f;
    TMDIChild* c = f.newWindow();
    fill(c, {"", "Pie", "", "", ""});
    f.boxes().answers << MessageBoxes::Yes;
    f.dialogs().saveAnswers << chosen;
    f.main->FileCloseItemClick();
    QCOMPARE(f.dialogs().saveRequests.size(), 1);
    QCOMPARE(f.dialogs().saveRequests[0].proposed, QString("Pie"));
    QCOMPARE(QFileInfo::exists("pie.txt"), !chosen.isEmpty());
    QCOMPARE(f.boxes().texts(), QStringList{kQuestion});
    QCOMPARE(f.windowsAfterSettle(), 0);
}

void TestDocuments::exitAsksEachChangedWindowLeastRecentFirst() {
    Docs f;
    writeBytes("a.txt", record({"", "A", "", "", ""}));
    TMDIChild* a = f.open("a.txt");
    edit(a, TMDIChild::Directions, "stir A");
    fill(f.newWindow(), {"", "B", "", "", ""});
    fill(f.newWindow(), {"", "C", "", "", ""});
    // Activating A moves it to the end of the asking order. Without this A, opened first, would be
    // asked first and the order could not be told from the order of opening.
    f.main->mdiArea()->setActiveSubWindow(a); // least recent now: B, then C, then A
    QCOMPARE(f.main->recipes().active(), a);

    QList<qsizetype> saveDialogsBefore;
    // The three questions have the same text, so the order is read from how many save dialogs had
    // run when each box came up. B is asked at 0, C at 1 after B's dialog, A at 2. Had A been
    // asked first, the counts would be 0, 0, 1, as A saves to its own file without a dialog.
    f.boxes().onShow = [&] { saveDialogsBefore << f.dialogs().saveRequests.size(); };
    f.boxes().answers << MessageBoxes::Yes << MessageBoxes::Yes << MessageBoxes::Yes;
    f.dialogs().saveAnswers << "b.txt"
                            << "c.txt";
    f.main->FileExitItemClick();

    QCOMPARE(f.boxes().texts(), QStringList(3, kQuestion));
    // A, the active one, is asked last: both new windows had their dialog by then.
    QCOMPARE(saveDialogsBefore, (QList<qsizetype>{0, 1, 2}));
    QStringList proposed;
    for (const FileDialogs::Request& r : f.dialogs().saveRequests)
        proposed << r.proposed;
    QCOMPARE(proposed, QStringList({"B", "C"}));
    QCOMPARE(readBytes("a.txt"), record({"", "A", "", "stir A", ""}));
    QCOMPARE(readBytes("b.txt"), record({"", "B", "", "", ""}));
    QCOMPARE(readBytes("c.txt"), record({"", "C", "", "", ""}));
    QCOMPARE(f.windowsAfterSettle(), 0);
}

void TestDocuments::failedSaveAtTheQuestionKeepsTheWindow_data() {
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
void TestDocuments::failedSaveAtTheQuestionKeepsTheWindow() {
    QFETCH(bool, newWindow);
    QFETCH(QString, fault);
    QFETCH(QString, error);
    Docs f;
    writeBytes("r.txt", kSoup);
    // Closing can delete the window. A QPointer turns null then, so the check below can fail
    // cleanly where a plain pointer would dangle.
    QPointer<TMDIChild> c = newWindow ? f.newWindow() : f.open("r.txt");
    edit(c, TMDIChild::RecipeName, "Stew");
    if (newWindow)
        f.dialogs().saveAnswers << "r.txt"
                                << "r.txt";
    FaultyFileSystem& files = f.fakes.files;
    if (fault == "write") {
        files.failWriteCall = 1;
    } else {
        // This count is used up by the one failed attempt, so the second close succeeds without a
        // reset. The write fault has to be switched off by hand further down.
        files.writeOpenFailures = 1;
        files.failOpenWrite = 13;
    }
    f.boxes().answers << MessageBoxes::Yes;
    f.main->FileCloseItemClick();

    QCOMPARE(f.boxes().texts(), QStringList({kQuestion, error}));
    QCOMPARE(f.windowsAfterSettle(), 1);
    QVERIFY(c);
    // A close that was refused must also take back its closing state, or the window would stay on
    // screen while the program treats it as gone. The checks on the active window and the Save
    // command look for the same thing.
    QVERIFY(!c->isClosing());
    QCOMPARE(f.main->recipes().active(), c.data());
    QVERIFY(f.main->action("FileSaveItem")->isEnabled());
    QVERIFY(c->isFieldModified(TMDIChild::RecipeName));
    QCOMPARE(c->HasFile, newWindow ? 0 : 1);
    QCOMPARE(readBytes("r.txt"), kSoup);

    // Closed again once the fault is gone: asked again, and Yes saves and closes.
    files.failWriteCall = 0;
    f.boxes().clear();
    f.boxes().answers << MessageBoxes::Yes;
    f.main->FileCloseItemClick();
    QCOMPARE(f.boxes().texts(), QStringList{kQuestion});
    QCOMPARE(f.windowsAfterSettle(), 0);
    // The new window had only its name filled in, so the old contents of r.txt are replaced by a
    // record with four empty fields. The opened recipe keeps its other fields.
    QCOMPARE(readBytes("r.txt"), newWindow ? record({"", "Stew", "", "", ""})
                                           : record({"1/2/97", "Stew", "Water\r\nSalt", "", "Me"}));
}

void TestDocuments::exitStopsAtAFailedSave() {
    Docs f;
    writeBytes("a.txt", record({"", "A", "", "", ""}));
    TMDIChild* a = f.open("a.txt");
    edit(a, TMDIChild::Directions, "stir A");
    TMDIChild* b = f.newWindow(); // active: A is asked first
    fill(b, {"", "B", "", "", ""});
    // Only A writes during this Exit, so the first write call belongs to its save. B's dialog and
    // save are never reached.
    f.fakes.files.failWriteCall = 1;
    f.boxes().answers << MessageBoxes::Yes << MessageBoxes::Yes;
    f.main->FileExitItemClick();

    // A's save failed: Exit stops there and B is not asked.
    QCOMPARE(f.boxes().texts(), QStringList({kQuestion, "I/O error 28"}));
    QCOMPARE(f.dialogs().saveRequests.size(), 0);
    QVERIFY(f.main->isVisible());
    QCOMPARE(f.windowsAfterSettle(), 2);
    // Neither window may be left marked as closing: A because its save failed, B because Exit
    // stopped before its turn.
    QVERIFY(!a->isClosing() && !b->isClosing());
    QCOMPARE(readBytes("a.txt"), record({"", "A", "", "", ""}));

    // The next Exit asks both again and ends once both are saved.
    f.fakes.files.failWriteCall = 0;
    // Drops the recorded calls from the first Exit, so the count of two below covers the second
    // one only.
    f.boxes().clear();
    f.boxes().answers << MessageBoxes::Yes << MessageBoxes::Yes;
    f.dialogs().saveAnswers << "b.txt";
    f.main->FileExitItemClick();
    QCOMPARE(f.boxes().texts(), QStringList(2, kQuestion));
    QVERIFY(!f.main->isVisible());
    QCOMPARE(f.windowsAfterSettle(), 0);
    QCOMPARE(readBytes("a.txt"), record({"", "A", "", "stir A", ""}));
    QCOMPARE(readBytes("b.txt"), record({"", "B", "", "", ""}));
}

void TestDocuments::inPlaceSaveThatCannotBeUndoneSaysWhereTheCopyIs() {
    Docs f;
    writeBytes("r.txt", kSoup);
    const QString state = QDir::current().filePath("state");
    const QByteArray previousStateHome = qgetenv("XDG_STATE_HOME");
    // Points the state folder into the test's own directory, so that the safety copy lands where
    // the test can find it and the user's real state folder is not touched.
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    SyscallFaults faults("r.txt", state + "/larnowe");
    // Both faults are needed. If the new content cannot be opened beside the recipe, the save
    // falls back to writing the recipe in place; that write then fails as well. The message
    // carries 28, the number of ENOSPC, so it reports the second failure and not the first.
    faults.fail(SyscallFaults::Open, SyscallFaults::NewContent, EACCES); // the folder is read-only
    faults.fail(SyscallFaults::Write, SyscallFaults::Target, ENOSPC);    // and the device full
    f.fakes.files.useSyscalls(faults.calls());
    TMDIChild* c = f.open("r.txt");
    edit(c, TMDIChild::RecipeName, "Stew");
    f.main->FileSaveItemClick();
    // Restored before the first check, because a failing check returns from the function and would
    // leave the changed variable to the tests that follow.
    qputenv("XDG_STATE_HOME", previousStateHome);

    const QStringList copies = QDir(state + "/larnowe").entryList(QDir::Files);
    QCOMPARE(copies.size(), 1);
    const QString copy = state + "/larnowe/" + copies[0];
    // The contents of r.txt are not checked, since the message itself says they may be damaged.
    // What counts is that exactly one copy exists, that it holds the old bytes, and that the
    // message names it.
    QCOMPARE(readBytes(copy), kSoup);
    QCOMPARE(f.boxes().texts(),
             QStringList{"I/O error 28.  The file may be damaged; a copy of it as it was before "
                         "this save is kept in " +
                         copy + "."});
    QVERIFY(c->isFieldModified(TMDIChild::RecipeName));
}

void TestDocuments::openLoadsTheRecipe_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Fields>("expected");
    QTest::addColumn<bool>("whole"); // false: the data ended inside a field
    QTest::addRow("worked example") << kSoup << kSoupFields << true;
    // Ten NUL bytes are five empty fields with their two terminators each, the shortest complete
    // record.
    QTest::addRow("all empty") << QByteArray(10, '\0') << Fields(5, "") << true;
    QTest::addRow("48-character Date") << record({QByteArray(48, '7'), "n", "", "", ""})
                                       << Fields{QString(48, '7'), "n", "", "", ""} << true;
    // Two NULs in a row end a field, while a single one ends only the visible text. So the Date
    // shows "ab", the c after the lone NUL is dropped, and reading goes on correctly with Name.
    // The length 18 is passed because a plain C string would stop at the first NUL.
    QTest::addRow("NUL with a character inside the Date")
        << QByteArray("ab\0c\0\0Name\0\0\0\0\0\0\0\0", 18) << Fields{"ab", "Name", "", "", ""}
        << true;
    // When the data simply ends, the part of the field already read is kept. This differs from a
    // read error, where the unfinished field stays empty, as readFailingPartWayKeepsWhatWasRead
    // shows.
    QTest::addRow("cut short inside Ingredients")
        << QByteArray("d\0\0n\0\0ingr", 10) << Fields{"d", "n", "ingr", "", ""} << false;
    // A Ctrl-Z ends the data as if the file stopped there: "rest" is not read and Recipe From
    // stays empty, although its bytes are present.
    QTest::addRow("Ctrl-Z inside Directions")
        << QByteArray("d\0\0n\0\0i\0\0dir\x1arest\0\0f\0\0", 22) << Fields{"d", "n", "i", "dir", ""}
        << false;
    // Extra bytes do not make the record incomplete: all five fields were read to their end, so
    // the window keeps the file as its own.
    QTest::addRow("bytes after the record")
        << kSoup + QByteArray("trailing junk") << kSoupFields << true;
}

void TestDocuments::openLoadsTheRecipe() {
    QFETCH(QByteArray, bytes);
    QFETCH(Fields, expected);
    QFETCH(bool, whole);
    Docs f;
    writeBytes("r.txt", bytes);
    TMDIChild* c = f.open("r.txt");
    QVERIFY(c);
    QCOMPARE(fieldsOf(c), expected);
    QCOMPARE(c->windowTitle(), expected[1]);
    QVERIFY(!anyModified(c));
    QVERIFY(f.boxes().calls.isEmpty());
    // What lies beyond the end of the data was not read: saving must not
    // replace the file with the part that was.
    QCOMPARE(c->HasFile, whole ? 1 : 0);
    // With no answer queued the dialog is cancelled, so the file must still have every byte,
    // including those that were not read.
    if (!whole) {
        f.main->FileSaveItemClick();
        QCOMPARE(f.fakes.fileDialogs.saveRequests.size(), 1);
        QCOMPARE(readBytes("r.txt"), bytes);
    }
    f.main->FileCloseItemClick();
    QVERIFY(f.boxes().calls.isEmpty());
}

void TestDocuments::openRejectsWhatIsNoRecord_data() {
    // The Date decides whether a file is a record: its end must come after no more than 48 bytes.
    // 49 characters, an end of data or a Ctrl-Z before that point all reject the file, while the
    // same things in a later field are accepted.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("empty file") << QByteArray();
    QTest::addRow("49-character Date") << record({QByteArray(49, '7'), "", "", "", ""});
    QTest::addRow("ends inside the Date") << QByteArray("1/2/97");
    QTest::addRow("Ctrl-Z inside the Date") << record({"1/2\x1a/97", "", "", "", ""});
    QTest::addRow("a text file") << QByteArray("Just some notes\r\nabout soup\r\n");
}

void TestDocuments::openRejectsWhatIsNoRecord() {
    QFETCH(QByteArray, bytes);
    Docs f;
    writeBytes("r.txt", bytes);
    f.open("r.txt");
    QCOMPARE(f.boxes().texts(), QStringList{kInvalidFormat});
    QCOMPARE(f.boxes().calls[0].buttons, MessageBoxes::Buttons(MessageBoxes::Ok));
    QCOMPARE(f.windowsAfterSettle(), 0);
    // Counted again after settling, because the window that was made for the rejected file goes
    // away and must not ask about saving on its way out.
    QCOMPARE(f.boxes().calls.size(), 1); // no save question
}

void TestDocuments::openWhileTheFileIsBusy_data() {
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

void TestDocuments::openWhileTheFileIsBusy() {
    QFETCH(QString, how);
    QFETCH(QList<int>, answers);
    QFETCH(bool, loaded);
    Docs f;
    writeBytes("r.txt", kSoup);
    std::unique_ptr<OtherProgramLock> other;
    if (how == "other program") {
        if (!OtherProgramLock::available())
            QSKIP("needs flock(1)");
        other = std::make_unique<OtherProgramLock>("r.txt", "-x");
        QVERIFY(other->holding());
        // The user frees the file while the box is up.
        f.boxes().onShow = [&] {
            // The lock is freed while the box is up, before Retry is acted on, so the next attempt
            // succeeds. In the Abort row the lock stays, and this check also keeps the function
            // from using the lock after it is reset below.
            if (loaded)
                other->release();
        };
    } else {
        // One failed open for each queued answer: with two Retry answers the first two opens fail
        // and the third one reads the file.
        f.fakes.files.readFailures = int(answers.size());
        f.fakes.files.failOpenRead = 11;
    }
    for (int a : answers)
        f.boxes().answers << MessageBoxes::Button(a);
    TMDIChild* c = f.open("r.txt");

    QCOMPARE(f.boxes().texts(), QStringList(answers.size(), kCannotRead));
    QCOMPARE(f.boxes().calls[0].kind, MessageBoxes::Kind::Error);
    QCOMPARE(f.boxes().calls[0].buttons,
             MessageBoxes::Buttons(MessageBoxes::Abort | MessageBoxes::Retry));
    QVERIFY(c);
    // This holds in every row, even where nothing was loaded, yet in those rows Save still brings
    // up the dialog below. HasFile alone therefore does not decide whether Save may write to the
    // file.
    QCOMPARE(c->HasFile, 1);
    QCOMPARE(fieldsOf(c), loaded ? kSoupFields : Fields(5, ""));
    QCOMPARE(c->windowTitle(), loaded ? QString("Soup") : QString());
    QCOMPARE(f.windowsAfterSettle(), 1);
    if (!loaded) {
        // Nothing was read: Save asks for a name rather than overwrite the file.
        other.reset();
        c->Edit2->insert("zz");
        f.main->FileSaveItemClick();
        QCOMPARE(f.fakes.fileDialogs.saveRequests.size(), 1);
        QCOMPARE(readBytes("r.txt"), kSoup);
    }
}

void TestDocuments::readFailingPartWayKeepsWhatWasRead_data() {
    QTest::addColumn<int>("failAfter");
    QTest::addColumn<Fields>("expected");
    // The offsets count bytes of the worked example. The Date and its terminator take 8, the name
    // ends at 14, so a failure after 3 is inside the Date, after 8 exactly behind it, and after 18
    // four bytes into Ingredients. Fields read to their end are kept and the unfinished one stays
    // empty.
    QTest::addRow("inside the Date") << 3 << Fields(5, "");
    QTest::addRow("after the Date") << 8 << Fields{"1/2/97", "", "", "", ""};
    QTest::addRow("inside Ingredients") << 18 << Fields{"1/2/97", "Soup", "", "", ""};
}

void TestDocuments::readFailingPartWayKeepsWhatWasRead() {
    QFETCH(int, failAfter);
    QFETCH(Fields, expected);
    Docs f;
    writeBytes("r.txt", kSoup);
    f.fakes.files.failReadAfter = failAfter;
    TMDIChild* c = f.open("r.txt");
    QCOMPARE(f.boxes().calls.size(), 1);
    QCOMPARE(int(f.boxes().calls[0].type), int(FakeMessageBoxes::Call::General));
    QCOMPARE(f.boxes().calls[0].text, QString("I/O error 5"));
    QCOMPARE(f.windowsAfterSettle(), 1);
    QCOMPARE(fieldsOf(c), expected);
    // The caption falls back to the file name, even in the row where the recipe's name was already
    // read.
    QCOMPARE(c->windowTitle(), QString("r.txt"));
    QVERIFY(!anyModified(c));

    // What was read is only part of the recipe: Save asks for a name instead
    // of writing it over the whole file.
    QCOMPARE(c->HasFile, 0);
    f.main->FileSaveItemClick();
    QCOMPARE(f.fakes.fileDialogs.saveRequests.size(), 1);
    QCOMPARE(readBytes("r.txt"), kSoup);
}

void TestDocuments::openAtTheWindowLimit() {
    Docs f;
    writeBytes("r.txt", kSoup);
    for (int i = 0; i < 10; ++i)
        f.newWindow();
    // The result is not used: no window is made, so it would be one of the ten already open. The
    // loop at the end checks that none of them was reused for the file.
    f.open("r.txt");
    QCOMPARE(f.boxes().texts(),
             QStringList{"Too many windows open, please close one before trying this operation "
                         "again."});
    QCOMPARE(f.main->recipes().count(), 10);
    for (int i = 0; i < 10; ++i)
        QVERIFY(f.main->recipes().at(i)->windowTitle().startsWith("Untitled"));
}

void TestDocuments::dialogsFollowTheCurrentDirectory() {
    Docs f;
    const QString start = QDir::currentPath();
    QDir().mkpath("one");
    QDir().mkpath("two");
    const QString one = QDir("one").absolutePath();
    const QString two = QDir("two").absolutePath();
    writeBytes(one + "/r.txt", kSoup);

    f.open(one + "/r.txt");
    QCOMPARE(f.dialogs().openRequests[0].title, QString("Open File"));
    QCOMPARE(f.dialogs().openRequests[0].filters,
             QStringList({"Text Files (*.txt)", "All files (*.*)"}));
    QCOMPARE(f.dialogs().openRequests[0].defaultSuffix, QString("txt"));
    QVERIFY(f.dialogs().openRequests[0].mustExist);
    QCOMPARE(f.dialogs().openRequests[0].initialDir, start);
    // Open moves the current directory to the folder of the chosen file. Both dialogs start from
    // that directory, which is how a folder chosen in one carries over to the other.
    QCOMPARE(QDir::currentPath(), one);

    f.main->FileOpenItemClick(); // cancelled: the folder stays
    QCOMPARE(f.dialogs().openRequests[1].initialDir, one);
    // The open dialog proposes the file opened last with its full path, while the save dialog
    // proposes a name made from the recipe.
    QCOMPARE(f.dialogs().openRequests[1].proposed, one + "/r.txt");

    fill(f.newWindow(), {"", "Pie", "", "", ""});
    f.dialogs().saveAnswers << two + "/pie.txt";
    f.main->FileSaveAsItemClick();
    QCOMPARE(f.dialogs().saveRequests[0].initialDir, one);
    QCOMPARE(QDir::currentPath(), two);

    // A name without a folder is taken in the current directory.
    fill(f.newWindow(), {"", "Tart", "", "", ""});
    f.dialogs().saveAnswers << "tart.txt";
    f.main->FileSaveAsItemClick();
    QCOMPARE(f.dialogs().saveRequests[1].initialDir, two);
    QVERIFY(QFileInfo::exists(two + "/tart.txt"));

    f.main->FileOpenItemClick();
    QCOMPARE(f.dialogs().openRequests[2].initialDir, two);
    QVERIFY(f.boxes().calls.isEmpty());
}

void TestDocuments::unchangedRecipeComesBackByteForByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("UTF-8") << record(
        {"12. März", "Crème brûlée", "Sahne 🍮\r\nZucker 中", "Rühren", "Oma"});
    // Bytes that are not valid UTF-8 make the whole recipe Windows-1252. The five bytes at the end
    // of Ingredients have no character in that code page, so they are the ones a plain conversion
    // there and back could lose.
    QTest::addRow("Windows-1252") << record(
        {"\xe9t\xe9", "Cr\xe8me", "\x80 5\r\n\x81\x8d\x8f\x90\x9d", "\xa0\xff", "Gro\xdf"});
    QTest::addRow("lone CR and LF in memos") << record({"d", "n", "a\rb\nc\r\n", "\r\r\n\n", "f"});
    // A single-line widget is not made to hold line breaks and control characters, so bytes
    // rebuilt from its text could differ. A field that was not edited has to go back as it was
    // read.
    QTest::addRow("control characters in single-line fields")
        << record({"\x01\t", "a\r\nb\x1b", "", "", "x\ry\nz"});
    // Qt's plain text of a document turns a no-break space into a space and both separators into
    // line feeds, so these would be lost if memos were rebuilt from it. The literals are split
    // because a following b, d or e would be read as part of the hex escape.
    QTest::addRow("no-break and line separator in memos") << record({"", "",
                                                                     "a\xc2\xa0"
                                                                     "b",
                                                                     "c\xe2\x80\xa8"
                                                                     "d\xe2\x80\xa9"
                                                                     "e",
                                                                     ""});
    QTest::addRow("byte order mark") << record({"", "\xef\xbb\xbfName", "\xef\xbb\xbf", "", ""});
}

void TestDocuments::unchangedRecipeComesBackByteForByte() {
    QFETCH(QByteArray, bytes);
    Docs f;
    writeBytes("r.txt", bytes);
    f.open("r.txt");
    f.main->FileSaveItemClick();
    QVERIFY(f.boxes().calls.isEmpty());
    // Compared as hex so that a difference in invisible bytes can be read in the failure output.
    QCOMPARE(readBytes("r.txt").toHex(' '), bytes.toHex(' '));
    // And once more through Save As, after the first save took new bytes.
    f.dialogs().saveAnswers << "copy.txt";
    f.main->FileSaveAsItemClick();
    QCOMPARE(readBytes("copy.txt").toHex(' '), bytes.toHex(' '));
}

void TestDocuments::editsKeepTheRecipesEncoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray cp1252 = record({"\xe9t\xe9", "Cr\xe8me", "a\rb", "", ""});
    // Only the edited field is encoded anew. The lone CR in the untouched Ingredients stays a lone
    // CR.
    QTest::addRow("Windows-1252 stays Windows-1252")
        << cp1252 << TMDIChild::RecipeFrom << "Café"
        << record({"\xe9t\xe9", "Cr\xe8me", "a\rb", "", "Caf\xe9"});
    // One character outside the code page moves the whole record to UTF-8, as a file has a single
    // encoding. All fields are then written from their text, so é grows from one byte to two and
    // the lone CR in Ingredients becomes CR LF.
    QTest::addRow("text beyond Windows-1252 makes it all UTF-8")
        << cp1252 << TMDIChild::Directions << "中"
        << record({"\xc3\xa9t\xc3\xa9", "Cr\xc3\xa8me", "a\r\nb", "\xe4\xb8\xad", ""});
    QTest::addRow("an edited memo gets CR LF")
        << record({"", "", "x", "", ""}) << TMDIChild::Ingredients << "one\ntwo\n"
        << record({"", "", "one\r\ntwo\r\n", "", ""});
    // The new text would also fit Windows-1252, but a recipe read as UTF-8 is not switched back.
    QTest::addRow("UTF-8 stays UTF-8")
        << record({"", "Crème", "", "", ""}) << TMDIChild::Date << "été"
        << record({"\xc3\xa9t\xc3\xa9", "Crème", "", "", ""});
}

void TestDocuments::editsKeepTheRecipesEncoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(Field, field);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    Docs f;
    writeBytes("r.txt", bytes);
    TMDIChild* c = f.open("r.txt");
    edit(c, field, text);
    f.main->FileSaveItemClick();
    QVERIFY(f.boxes().calls.isEmpty());
    QCOMPARE(readBytes("r.txt").toHex(' '), expected.toHex(' '));
    // The window now holds what it wrote: saving again changes nothing.
    f.main->FileSaveItemClick();
    QCOMPARE(readBytes("r.txt").toHex(' '), expected.toHex(' '));
}

void TestDocuments::fieldLimits_data() {
    QTest::addColumn<QByteArray>("file"); // empty: a new window
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("after");
    const QString e = "é";
    const QString pudding = "🍮";
    const auto d = TMDIChild::Date;
    const auto n = TMDIChild::RecipeName;
    // A lone E9 byte is not valid UTF-8, so opening this record gives a window that works in
    // Windows-1252. A new window works in UTF-8, as the row before last of the Date typing rows
    // shows.
    const QByteArray cp1252 = record({"\xe9", "", "", "", ""});
    QTest::addRow("Date typing stops at 25")
        << QByteArray() << d << "" << false << QString(30, 'x') << QString(25, 'x');
    // The Date has two limits, 25 characters and 48 bytes in the recipe's encoding, and the
    // tighter one wins. In UTF-8 é takes two bytes, so 24 of them fill the 48 bytes and a 25th
    // would make 50. In Windows-1252 it takes one byte, so the limit of 25 is reached first.
    QTest::addRow("Date é in UTF-8 stops at 48 bytes")
        << QByteArray() << d << "" << false << e.repeated(30) << e.repeated(24);
    QTest::addRow("Date é in Windows-1252 goes to 25")
        << cp1252 << d << e << false << e.repeated(30) << e.repeated(25);
    QTest::addRow("Date paste is cut to fit")
        << QByteArray() << d << "1/2" << true << QString(30, 'y') << "1/2" + QString(22, 'y');
    QTest::addRow("Date paste into a full field is refused")
        << QByteArray() << d << QString(25, 'x') << true << "z" << QString(25, 'x');
    // Each 🍮 is two UTF-16 units and four UTF-8 bytes, so twelve make 24 units and exactly 48
    // bytes. A cut at 25 units would have kept half of the thirteenth.
    QTest::addRow("Date paste is cut at a whole character")
        << QByteArray() << d << "" << true << pudding.repeated(20) << pudding.repeated(12);
    QTest::addRow("Recipe Name typing stops at 250")
        << QByteArray() << n << QString(248, 'n') << false << "abcd" << QString(248, 'n') + "ab";
    QTest::addRow("Recipe Name paste is cut to fit")
        << QByteArray() << n << "" << true << QString(300, 'p') << QString(250, 'p');
    QTest::addRow("Recipe From has no limit") << QByteArray() << TMDIChild::RecipeFrom << "" << true
                                              << QString(1000, 'f') << QString(1000, 'f');
}

void TestDocuments::fieldLimits() {
    QFETCH(QByteArray, file);
    QFETCH(Field, field);
    QFETCH(QString, before);
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(QString, after);
    Docs f;
    TMDIChild* c = nullptr;
    if (file.isEmpty()) {
        c = f.newWindow();
    } else {
        writeBytes("r.txt", file);
        c = f.open("r.txt");
    }
    auto* line = qobject_cast<QLineEdit*>(c->fieldWidget(field));
    // Everything is selected so that the typed text replaces what the file put there. In the
    // Windows-1252 row the loaded é is replaced by a typed one, which then counts towards the 25.
    line->selectAll();
    type(line, before);
    QCOMPARE(line->text(), before);
    if (paste) {
        // Pasting is tested apart from typing because the whole text arrives at once: it has to be
        // cut to what fits, where typing just refuses the next character.
        QApplication::clipboard()->setText(input);
        line->paste();
    } else {
        type(line, input);
    }
    QCOMPARE(line->text(), after);
}

void TestDocuments::longestNonAsciiDateLoadsBack_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addRow("é, two bytes each") << QString("é").repeated(40) << QString("é").repeated(24);
    // 16 times three bytes is 48 again, so here the Date stops well short of 25 characters.
    QTest::addRow("€, three bytes each") << QString("€").repeated(40) << QString("€").repeated(16);
}

void TestDocuments::longestNonAsciiDateLoadsBack() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    Docs f;
    TMDIChild* c = f.newWindow();
    type(c->Edit1, typed);
    QCOMPARE(c->Edit1->text(), kept);
    type(c->Edit1, "1"); // not even one byte more
    QCOMPARE(c->Edit1->text(), kept);
    edit(c, TMDIChild::RecipeName, "Cake");
    f.dialogs().saveAnswers << "cake.txt";
    f.main->FileSaveItemClick();
    // The first NUL stands right behind the Date, so its position is the Date's length in bytes:
    // the longest one the reader still accepts. Opening the file again below proves that.
    QCOMPARE(readBytes("cake.txt").indexOf('\0'), 48);
    f.main->FileCloseItemClick();
    TMDIChild* back = f.open("cake.txt");
    QVERIFY(f.boxes().calls.isEmpty());
    QCOMPARE(back->fieldText(TMDIChild::Date), kept);
}

// A Windows-1252 recipe whose Date of 25 é takes 25 bytes would need 50 in
// UTF-8, past what the reader takes: nothing may force it into UTF-8.
void TestDocuments::noSwitchToUtf8ThatWouldOutgrowTheDate() {
    Docs f;
    const QByteArray file = record({QByteArray(25, '\xe9'), "n", "", "", ""});
    writeBytes("r.txt", file);
    TMDIChild* c = f.open("r.txt");
    // Typing goes character by character, so a is taken and only 中 is refused. The paste is
    // refused as a whole, which is why Ingredients ends up as "a" and not "ab".
    type(c->Memo1, "a中");
    QApplication::clipboard()->setText("b中");
    c->Memo1->paste();
    type(c->Edit3, "c中");
    QCOMPARE(c->fieldText(TMDIChild::Ingredients), QString("a"));
    QCOMPARE(c->fieldText(TMDIChild::RecipeFrom), QString("c"));

    // Should an undo bring such text back, the save refuses rather than
    // write a file that cannot be opened.
    edit(c, TMDIChild::Directions, "中");
    f.main->FileSaveItemClick();
    QCOMPARE(f.boxes().texts(), QStringList{kSaveFailed});
    QCOMPARE(readBytes("r.txt"), file);
    edit(c, TMDIChild::Directions, "");

    // One é less and UTF-8 fits: the edit goes through and the file loads.
    c->Edit1->setFocus();
    c->Edit1->end(false);
    // Leaves 24 é, which take exactly 48 bytes in UTF-8, so the switch of encoding is now allowed.
    QTest::keyClick(c->Edit1, Qt::Key_Backspace);
    type(c->Memo1, "中");
    QCOMPARE(c->fieldText(TMDIChild::Ingredients), QString("a中"));
    f.main->FileSaveItemClick();
    QCOMPARE(c->encoding, TextEncoding::Utf8);
    f.main->FileCloseItemClick();
    // Forgets the refused save from above, so that the next check is about opening the file only.
    f.boxes().clear();
    TMDIChild* back = f.open("r.txt");
    QVERIFY(f.boxes().calls.isEmpty());
    QCOMPARE(back->fieldText(TMDIChild::Date), QString("é").repeated(24));
    QCOMPARE(back->fieldText(TMDIChild::Ingredients), QString("a中"));
}

// Supplies main() with a QApplication, which the widgets and the clipboard need. The include after
// it brings in the moc output, because the class with Q_OBJECT is defined in a source file and not
// in a header.
QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"
