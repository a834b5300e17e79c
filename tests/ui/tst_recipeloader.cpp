// Opening a recipe large enough to take a while: the event loop keeps
// turning, the recipe's window counts and is active from the moment Open is
// chosen and takes no edits until everything read is in it, and the keyboard
// stays where the user put it meanwhile. Everything else ends as a small
// recipe's open does.

#include "commandchecks.h"
#include "documents/documentcommands.h"
#include "documents/recipefile.h"
#include "fakefiles.h"
#include "mainfixture.h"
#include "recipefields.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace larnowe;
using namespace larnowe::test;

namespace {

const QString kCannotRead =
    QStringLiteral("File could not be read from!  Please make sure file exists.");
const QString kInvalidFormat =
    QStringLiteral("File cannot be opened!  Invalid format (it may not be an OVK record)");
const QString kTooMany =
    QStringLiteral("Too many windows open, please close one before trying this operation again.");
const QString kQuestion = QStringLiteral("Do you wish to save your changes?");

// Lines repeated until the memo holds about this much: the two memos make a
// recipe well past the size that opens in the background.
constexpr qsizetype kMemoBytes = 3 * DocumentCommands::kOpenInBackgroundBytes / 2;

QByteArray lines(const QByteArray& line) {
    return line.repeated(kMemoBytes / line.size());
}

const QByteArray kIngredients = lines("250 g flour, 2 eggs, a pinch of salt\r\n");
const QByteArray kDirections = lines("Stir until smooth, then bake for an hour.\r\n");
const QByteArray kBig = record({"1/2/97", "Big soup", kIngredients, kDirections, "Me"});

QString shown(const QByteArray& memo) {
    return QString::fromUtf8(memo).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

const Fields kBigFields{"1/2/97", "Big soup", shown(kIngredients), shown(kDirections), "Me"};

bool busy() {
    return QApplication::overrideCursor() != nullptr;
}

// Lets the opens under way finish.
bool waitForOpens() {
    return QTest::qWaitFor([] { return !busy(); }, 60000);
}

// Fields compared whole, without printing megabytes when they differ.
bool same(const Fields& a, const Fields& b) {
    return a == b;
}

// Recipe windows made, counted or not.
int recipeWindows() {
    int n = 0;
    for (QWidget* w : QApplication::allWidgets())
        n += qobject_cast<RecipeWindow*>(w) != nullptr;
    return n;
}

// Whether the window takes no typing, pastes or drops in any field.
bool takesNoEdits(const RecipeWindow* c) {
    for (const RecipeField f : kRecipeFieldOrder) {
        const bool readOnly =
            isMultiLine(f) ? c->memo(f)->isReadOnly() : c->lineEdit(f)->isReadOnly();
        if (!readOnly)
            return false;
    }
    return true;
}

// Runs `step` from the event loop once the recipe's Ingredients are whole,
// before the fields after them go in.
void onceIngredientsAreIn(RecipeDocument* recipe, const std::function<void()>& step) {
    auto fired = std::make_shared<bool>(false);
    QObject::connect(
        recipe, &RecipeDocument::fieldReplaced, recipe, [recipe, fired, step](RecipeField field) {
            if (field != RecipeField::Ingredients || *fired || recipe->fieldText(field).isEmpty())
                return;
            *fired = true;
            QMetaObject::invokeMethod(qApp, step, Qt::QueuedConnection);
        });
}

} // namespace

class TestRecipeLoader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void opensWhileTheEventLoopTurns();
    void countsFromTheStart_data();
    void countsFromTheStart();
    void piecesShowWhatTheWholeTextShows_data();
    void piecesShowWhatTheWholeTextShows();
    void endsAsASmallOpenDoes_data();
    void endsAsASmallOpenDoes();
    void refusedWithTenOpen();
    void closingTheWindowGivesTheOpenUp();
    void fileCommandsWaitForTheText_data();
    void fileCommandsWaitForTheText();
    void exitDuringAnOpenGivesItUp_data();
    void exitDuringAnOpenGivesItUp();
    void openAgainDuringAnOpen_data();
    void openAgainDuringAnOpen();
};

void TestRecipeLoader::initTestCase() {
    QVERIFY(kBig.size() > DocumentCommands::kOpenInBackgroundBytes);
}

void TestRecipeLoader::opensWhileTheEventLoopTurns() {
    MainFixture f({.window = MainSetup::Active});
    writeBytes("big.txt", kBig);
    RecipeWindow* other = f.newWindow();

    f.fakes.fileDialogs.openAnswers << "big.txt";
    f.main->openRecipe();
    // The open goes on between events: what is posted now is handled while it
    // is still under way, however fast the machine.
    bool answeredWhileOpening = false;
    QMetaObject::invokeMethod(
        this, [&] { answeredWhileOpening = busy(); }, Qt::QueuedConnection);
    // Its window is there at once, active, captioned with the path, and in
    // the Window menu; the text is not yet, and the window takes no edits.
    QVERIFY(busy());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QCOMPARE(f.main->recipes().count(), 2);
    RecipeWindow* c = f.main->recipes().activeWindow();
    QVERIFY(c != other);
    QVERIFY(c->isVisible());
    QCOMPARE(c->windowTitle(), QString("big.txt"));
    QCOMPARE(windowList(*f.main).size(), 2);
    QVERIFY(takesNoEdits(c));
    QVERIFY(!takesNoEdits(other));
    QVERIFY(f.main->action("FileSaveItem")->isEnabled());
    QVERIFY(waitForOpens());

    QVERIFY(answeredWhileOpening);
    QCOMPARE(f.main->recipes().count(), 2);
    QCOMPARE(f.main->recipes().activeWindow(), c);
    QVERIFY(!takesNoEdits(c));
    QVERIFY(same(fieldsOf(c), kBigFields));
    QCOMPARE(QApplication::focusWidget(), c->fieldWidget(RecipeField::Date));
    QCOMPARE(c->windowTitle(), QString("Big soup"));
    QVERIFY(c->document()->savesToFile());
    QCOMPARE(c->document()->filePath(), QFileInfo("big.txt").absoluteFilePath());
    QVERIFY(!anyModified(c));
    QVERIFY(!c->memo(RecipeField::Ingredients)->document()->isUndoAvailable());
    QVERIFY(f.fakes.messages.calls.isEmpty());

    // Saved unchanged, it comes back byte for byte; closed, it asks nothing.
    writeBytes("big.txt", "replaced meanwhile");
    f.main->saveRecipe();
    QVERIFY(readBytes("big.txt") == kBig);
    f.main->closeRecipe();
    QVERIFY(f.fakes.messages.calls.isEmpty());
}

// New while a recipe loads: the loading window counts for the numbering and
// the limit, and a key typed into the new window stays there when the recipe
// arrives.
void TestRecipeLoader::countsFromTheStart_data() {
    QTest::addColumn<int>("before");   // Untitled windows open before the Open
    QTest::addColumn<QString>("made"); // New's caption; empty when refused
    QTest::addRow("none open") << 0 << QString("Untitled2");
    QTest::addRow("Untitled1 open") << 1 << QString("Untitled3");
    QTest::addRow("nine open") << 9 << QString();
}

void TestRecipeLoader::countsFromTheStart() {
    QFETCH(int, before);
    QFETCH(QString, made);
    MainFixture f({.window = MainSetup::Active});
    QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
    writeBytes("big.txt", kBig);
    for (int i = 0; i < before; ++i)
        f.newWindow();
    f.fakes.fileDialogs.openAnswers << "big.txt";
    f.main->openRecipe();
    QVERIFY(busy());
    RecipeWindow* loading = f.main->recipes().activeWindow();
    QCOMPARE(QApplication::focusWidget(), loading->fieldWidget(RecipeField::Date));
    // Typed into the loading window, a key goes nowhere.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    RecipeWindow* fresh = f.main->recipes().activeWindow();
    if (made.isEmpty()) {
        QCOMPARE(fresh, loading);
        QCOMPARE(f.fakes.messages.texts(), QStringList{kTooMany});
        f.fakes.messages.clear();
    } else {
        QCOMPARE(fresh->windowTitle(), made);
        QTRY_COMPARE(QApplication::focusWidget(), fresh->fieldWidget(RecipeField::Date));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    }
    QVERIFY(busy());
    QVERIFY(waitForOpens());

    QCOMPARE(f.main->recipes().count(), before + (made.isEmpty() ? 1 : 2));
    QVERIFY(same(fieldsOf(loading), kBigFields));
    QVERIFY(!anyModified(loading));
    QVERIFY(f.fakes.messages.calls.isEmpty());
    QCOMPARE(f.main->recipes().activeWindow(), fresh);
    QCOMPARE(QApplication::focusWidget(), fresh->fieldWidget(RecipeField::Date));
    if (!made.isEmpty())
        QCOMPARE(fresh->lineEdit(RecipeField::Date)->text(), QString("x"));
}

// The document takes CR, CR LF, U+2029 and the frame marks as line breaks,
// and the field gives U+2028 as one: pieces cut anywhere in such text must
// show, and keep track of, what the whole text does.
void TestRecipeLoader::piecesShowWhatTheWholeTextShows_data() {
    QTest::addColumn<QList<QByteArray>>("five");
    // Odd lengths, so the pieces end at every place in the line by turns.
    const QByteArray tricky = lines("a\r\r\nb\rc\xe2\x80\xa8"
                                    "d\xe2\x80\xa9"
                                    "e\xef\xb7\x90"
                                    "f\xef\xbb\xbfg\xc3\xa9\xe4\xb8\xad\xf0\x9f\x8d\xae\r\n\n");
    // Windows-1252 holds all of this once its line breaks are line ends.
    const QByteArray breaks = lines("\xc3\xa9\xe2\x80\xa8x\xe2\x80\xa9y\xef\xb7\x91z\r\r\n");
    QTest::addRow("UTF-8") << QList<QByteArray>{"1/2/97", "Soup", tricky, breaks, "Me"};
    QTest::addRow("Windows-1252") << QList<QByteArray>{
        "\xe9t\xe9", "Cr\xe8me", lines("\x80 5\r\n\x81\x8d\x8f\r\r\n\x90\x9d\r"),
        lines("\xa0\xff\r\n\r"), "Gro\xdf"};
    // Lines longer than a piece go in whole: with no break at all, and with
    // only lone CRs between them.
    const QByteArray longLine = QByteArray("flour \xc3\xa9 sugar ").repeated(kMemoBytes / 15);
    QTest::addRow("long lines") << QList<QByteArray>{
        "1/2/97", "Hash", longLine, longLine + "\r" + longLine + "\r\r\n" + longLine, "Me"};
}

void TestRecipeLoader::piecesShowWhatTheWholeTextShows() {
    QFETCH(QList<QByteArray>, five);
    const QByteArray bytes = record(five);
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("r.txt", bytes);
    f.fakes.fileDialogs.openAnswers << "r.txt";
    f.main->openRecipe();
    QVERIFY(waitForOpens());
    RecipeWindow* c = f.main->recipes().activeWindow();
    QVERIFY(c);

    RecipeDocument b;
    QVERIFY(loadFile(b, QStringLiteral("r.txt")));
    const RecipeDocument& a = *c->document();
    QCOMPARE(a.encoding(), b.encoding());
    for (const RecipeField field : kRecipeFieldOrder) {
        QVERIFY(a.fieldText(field) == b.fieldText(field));
        QCOMPARE(a.holdsInCp1252(field), b.holdsInCp1252(field));
        if (isMultiLine(field))
            QCOMPARE(a.textDocument(field)->blockCount(), b.textDocument(field)->blockCount());
    }
    if (a.encoding() == TextEncoding::Utf8)
        QVERIFY(a.holdsInCp1252(RecipeField::Directions)); // only once its breaks are ends
    QCOMPARE(a.writeEncoding(), b.writeEncoding());

    // Saved with an edit elsewhere, the memos go back as they were read.
    edit(c, RecipeField::RecipeFrom, QStringLiteral("Oma"));
    f.main->saveRecipe();
    QVERIFY(f.fakes.messages.calls.isEmpty());
    five[4] = "Oma";
    QVERIFY(readBytes("r.txt") == record(five));
}

void TestRecipeLoader::endsAsASmallOpenDoes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::function<void(FakePlatform&)>>("fault");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("windows");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("savesToFile");
    const auto none = [](FakePlatform&) {};
    const Fields empty(5, QString());

    QTest::addRow("not a recipe") << lines("Just some notes about soup\r\n")
                                  << std::function<void(FakePlatform&)>(none)
                                  << QStringList{kInvalidFormat} << 0 << empty << QString()
                                  << false;
    const QByteArray head = record({"1/2/97", "Big soup", kIngredients, "", ""});
    QTest::addRow("read failing inside Directions")
        << kBig << std::function<void(FakePlatform&)>([head](FakePlatform& p) {
               p.files.failReadAfter = long(head.size()) - 4 + 1000;
           })
        << QStringList{"I/O error 5"} << 1
        << Fields{"1/2/97", "Big soup", shown(kIngredients), "", ""} << QString("big.txt") << false;
    QTest::addRow("cut short inside Directions")
        << kBig.left(head.size() - 4 + 1000) << std::function<void(FakePlatform&)>(none)
        << QStringList{} << 1
        << Fields{"1/2/97", "Big soup", shown(kIngredients), shown(kDirections.left(1000)), ""}
        << QString("Big soup") << false;
    QTest::addRow("given up while the file is busy")
        << kBig << std::function<void(FakePlatform&)>([](FakePlatform& p) {
               p.files.readFailures = 1;
               p.files.failOpenRead = 11;
               p.messages.answers << MessageBoxes::Abort;
           })
        << QStringList{kCannotRead} << 1 << empty << QString() << false;
}

void TestRecipeLoader::endsAsASmallOpenDoes() {
    QFETCH(QByteArray, bytes);
    QFETCH(std::function<void(FakePlatform&)>, fault);
    QFETCH(QStringList, messages);
    QFETCH(int, windows);
    QFETCH(Fields, fields);
    QFETCH(QString, caption);
    QFETCH(bool, savesToFile);
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("big.txt", bytes);
    fault(f.fakes);
    // Every box is shown with the recipe's window behind it.
    QList<int> countedAtBoxes;
    f.fakes.messages.onShow = [&] { countedAtBoxes << f.main->recipes().count(); };
    f.fakes.fileDialogs.openAnswers << "big.txt";
    f.main->openRecipe();
    QVERIFY(waitForOpens());

    QCOMPARE(f.fakes.messages.texts(), messages);
    QCOMPARE(countedAtBoxes, QList<int>(messages.size(), 1));
    QCOMPARE(f.windowsAfterSettle(), windows);
    if (windows == 0)
        return;
    RecipeWindow* c = f.main->recipes().activeWindow();
    QVERIFY(!takesNoEdits(c));
    QVERIFY(same(fieldsOf(c), fields));
    QCOMPARE(c->windowTitle(), caption);
    QCOMPARE(c->document()->savesToFile(), savesToFile);
    QVERIFY(!anyModified(c));
    // Save never writes what was read over a file it is not the whole of.
    f.main->saveRecipe();
    QCOMPARE(f.fakes.fileDialogs.saveRequests.size(), 1);
    QVERIFY(readBytes("big.txt") == bytes);
}

void TestRecipeLoader::refusedWithTenOpen() {
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("big.txt", kBig);
    for (int i = 0; i < 10; ++i)
        f.newWindow();
    const int reads = f.fakes.files.openReadCalls;
    f.fakes.fileDialogs.openAnswers << "big.txt";
    f.main->openRecipe();
    QVERIFY(!busy());
    QCOMPARE(f.fakes.files.openReadCalls, reads); // refused before the file is touched
    QCOMPARE(f.fakes.messages.texts(), QStringList{kTooMany});
    QCOMPARE(f.windowsAfterSettle(), 10);
    QCOMPARE(recipeWindows(), 10);
}

// Save, Save As and Print on a recipe whose text is still going in would
// write or print it cut short: they do nothing until the text is in.
void TestRecipeLoader::fileCommandsWaitForTheText_data() {
    QTest::addColumn<QString>("command");
    QTest::addRow("Save") << "FileSaveItem";
    QTest::addRow("Save As") << "FileSaveAsItem";
    QTest::addRow("Print") << "Print1";
}

void TestRecipeLoader::fileCommandsWaitForTheText() {
    QFETCH(QString, command);
    MainFixture f({.window = MainSetup::Active});
    writeBytes("big.txt", kBig);
    f.fakes.fileDialogs.openAnswers << "big.txt";
    f.fakes.fileDialogs.saveAnswers << "copy.txt";
    f.fakes.printer.printAnswers = {1};
    f.main->openRecipe();
    RecipeDocument* recipe = f.main->recipes().active();
    QVERIFY(recipe && recipe->isLoading());
    bool triedWhileLoading = false;
    onceIngredientsAreIn(recipe, [&] {
        triedWhileLoading = recipe->isLoading();
        f.main->action(command.toLatin1().constData())->trigger();
    });
    QVERIFY(waitForOpens());
    QVERIFY(triedWhileLoading);

    QVERIFY(readBytes("big.txt") == kBig);
    QVERIFY(!QFileInfo::exists("copy.txt"));
    QCOMPARE(f.fakes.printer.printDialogs, 0);
    QVERIFY(f.fakes.messages.calls.isEmpty());
    // Once it is in, they work on the whole recipe.
    f.main->action(command.toLatin1().constData())->trigger();
    if (command == "Print1")
        QCOMPARE(f.fakes.printer.jobs.size(), std::size_t(1));
    else
        QVERIFY(readBytes(command == "FileSaveItem" ? "big.txt" : "copy.txt") == kBig);
}

// The loading window closed by the user: the open is given up, asking and
// telling nothing, and the file is let go of.
void TestRecipeLoader::closingTheWindowGivesTheOpenUp() {
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("big.txt", kBig);
    f.fakes.fileDialogs.openAnswers << "big.txt";
    f.main->openRecipe();
    RecipeDocument* recipe = f.main->recipes().active();
    QVERIFY(recipe && recipe->isLoading());
    onceIngredientsAreIn(recipe, [&f] { f.main->closeRecipe(); });
    QVERIFY(waitForOpens());
    QCOMPARE(f.windowsAfterSettle(), 0);
    QCOMPARE(recipeWindows(), 0);
    QVERIFY(f.fakes.messages.calls.isEmpty());
    if (OtherProgramLock::available()) {
        OtherProgramLock other("big.txt", "-x");
        QVERIFY(other.holding());
    }
}

// Exit or the main window's close box while a recipe is still being read or
// put into its window: it is given up, asking nothing, and its window goes.
void TestRecipeLoader::exitDuringAnOpenGivesItUp_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("filling"); // else still reading
    QTest::addRow("while reading") << "exit" << false;
    QTest::addRow("while filling its window") << "exit" << true;
    QTest::addRow("a changed recipe, No at the question") << "no" << true;
    QTest::addRow("a changed recipe whose save fails") << "failed save" << true;
    QTest::addRow("the main window destroyed") << "destroyed" << true;
}

void TestRecipeLoader::exitDuringAnOpenGivesItUp() {
    QFETCH(QString, how);
    QFETCH(bool, filling);
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("big.txt", kBig);
    QStringList asked;
    if (how == "no" || how == "failed save") {
        edit(f.newWindow(), RecipeField::RecipeName, QStringLiteral("Stew"));
        f.fakes.messages.answers << (how == "no" ? MessageBoxes::No : MessageBoxes::Yes);
        f.fakes.fileDialogs.saveAnswers << "stew.txt";
        f.fakes.files.writeOpenFailures = 1;
        f.fakes.files.failOpenWrite = 13;
        asked << kQuestion;
        if (how == "failed save")
            asked << QStringLiteral("An error occurred while saving");
    }
    const int before = f.main->recipes().count();
    f.fakes.fileDialogs.openAnswers << "big.txt";
    f.main->openRecipe();
    QCOMPARE(f.main->recipes().count(), before + 1);
    const auto leave = [&f, how] {
        if (how == "destroyed")
            f.main.reset();
        else
            f.main->exitProgram();
    };
    bool left = false;
    if (filling) {
        onceIngredientsAreIn(f.main->recipes().active(), [&] {
            QVERIFY(busy());
            leave();
            left = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(left, 30000);
    } else {
        QVERIFY(busy());
        leave();
    }
    QVERIFY(!busy());
    QTest::qWait(100);
    MainFixture::settle();
    QCOMPARE(f.fakes.messages.texts(), asked);
    if (f.main) {
        QCOMPARE(f.main->isVisible(), how == "failed save");
        QCOMPARE(f.main->recipes().count(), how == "failed save" ? before : 0);
    }
    QCOMPARE(recipeWindows(), how == "failed save" ? before : 0);
    // The file was let go of: another program may write it.
    if (OtherProgramLock::available()) {
        OtherProgramLock other("big.txt", "-x");
        QVERIFY(other.holding());
    }
}

void TestRecipeLoader::openAgainDuringAnOpen_data() {
    QTest::addColumn<bool>("secondLarge");
    QTest::addRow("a small one") << false;
    QTest::addRow("another large one") << true;
}

// A second Open while the first is under way opens that one too.
void TestRecipeLoader::openAgainDuringAnOpen() {
    QFETCH(bool, secondLarge);
    MainFixture f({.window = MainSetup::Shown});
    writeBytes("big.txt", kBig);
    const QByteArray second = secondLarge
                                  ? record({"3/4/98", "Stew", kDirections, kIngredients, "Gran"})
                                  : record({"3/4/98", "Stew", "Water", "", "Gran"});
    writeBytes("stew.txt", second);
    f.fakes.fileDialogs.openAnswers << "big.txt"
                                    << "stew.txt";
    f.main->openRecipe();
    f.main->openRecipe();
    QCOMPARE(f.main->recipes().count(), 2);
    QVERIFY(waitForOpens());
    QCOMPARE(f.windowsAfterSettle(), 2);
    QStringList captions;
    for (RecipeWindow* c : f.main->recipes().creationOrder()) {
        captions << c->windowTitle();
        RecipeDocument recipe;
        RecipeWindow whole(recipe);
        QVERIFY(loadFile(recipe, c->windowTitle() == "Stew" ? QStringLiteral("stew.txt")
                                                            : QStringLiteral("big.txt")));
        QVERIFY(same(fieldsOf(c), fieldsOf(&whole)));
    }
    captions.sort();
    QCOMPARE(captions, QStringList({"Big soup", "Stew"}));
    QVERIFY(f.fakes.messages.calls.isEmpty());
}

QTEST_MAIN(TestRecipeLoader)
#include "tst_recipeloader.moc"
