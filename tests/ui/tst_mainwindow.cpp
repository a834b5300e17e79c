/*
 * Checks the main window of a recipe editor through Qt Test: its menu and toolbar tables, startup
 * state, window limit, naming, tab order, status hints, About links and exit order. The two table
 * tests pair with a _data slot that fills the columns they fetch, so captions, shortcuts and hints
 * are compared row by row. Apart from the About test, which builds the box directly, the tests
 * create a fresh MainFixture, so windows and recorded messages don't carry over from one to the
 * next. Where closing a window is involved, settle() runs before counts or destruction order are
 * read.
 */
#include "mainfixture.h"

#include "about/aboutbox.h"
#include "documents/recipedocument.h"
#include "platform/qtlinkopener.h"
#include "shell/statushints.h"
#include "views/recipewindow.h"

#include <QAction>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

using namespace larnowe;
using namespace larnowe::test;

// Stands in for the desktop as a URL handler. QDesktopServices finds the receiving method by name
// through the meta-object system, so the class needs Q_OBJECT and open must remain a slot taking a
// QUrl.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // URLs in order of arrival, which lets a test check the sequence as well as the content.
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Qt Test runs the private slots as test functions in the order they are declared. A slot whose
// name ends in _data isn't run as a test; it supplies the rows for the slot with the same name
// minus that suffix.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void menuItems_data();
    void menuItems();
    void toolButtons_data();
    void toolButtons();
    void startupState();
    void newStopsAtTenWindows();
    void untitledCountsOpenWindows();
    void tabOrder();
    void statusLineShowsHints();
    void aboutLinksReachTheShell();
    void exitClosesLeastRecentlyActiveFirst();
};

// Column names and types here must match the QFETCH lines in menuItems(), because the values are
// looked up by name at run time and a mismatch is not caught by the compiler.
void TestMainWindow::menuItems_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("hint");
    // One command that exists as two actions: bar and pop are their object names, and the
    // remaining three texts must be identical on both.
    struct Row {
        const char *bar, *pop, *caption, *shortcut, *hint;
    };
    // An empty shortcut string means the action must have none, since an unset key sequence
    // converts to an empty string.
    const Row rows[] = {
        {"File1", "File2", "&File", "", "File related commands"},
        {"FileNewItem", "New1", "&New", "Ctrl+N", "Create a new file"},
        {"FileOpenItem", "Open1", "&Open...", "Ctrl+O", "Open an existing file"},
        {"FileCloseItem", "Close1", "&Close", "", "Close current file"},
        {"FileSaveItem", "Save1", "&Save", "Ctrl+S", "Save current file"},
        {"FileSaveAsItem", "SaveAs1", "Save &As...", "Ctrl+A", "Save current file as..."},
        {"Print1", "Print2", "&Print...", "Ctrl+P", "Print out a file"},
        {"PrinterSetup1", "PrinterSetup3", "P&rinter Setup...", "", "Change printer settings"},
        {"Option1", "Options1", "Op&tions...", "", "Change the options for Larnowe"},
        {"FileExitItem", "Exit1", "E&xit", "", "Exit Larnowe"},
        {"Edit", "Edit1", "&Edit", "", "Editing commands"},
        {"Undo1", "Undo2", "&Undo", "Ctrl+Z", "Undo last action"},
        {"Cut1", "Cut2", "C&ut", "Ctrl+X", "Delete and copy selection to the clipboard"},
        {"Copy1", "Copy2", "&Copy", "Ctrl+C", "Copy selection to the clipboard"},
        {"Paste1", "Paste2", "&Paste", "Ctrl+V", "Paste from clipboard at cursor"},
        {"Window1", "Window2", "&Window", "", "Window related commands such as Tile and Cascade"},
        {"WindowCascadeItem", "Cascade1", "&Cascade", "", "Arrange windows to overlap"},
        {"WindowTileItem", "Tile1", "&Tile", "", "Arrange windows without overlap"},
        {"WindowMinimizeItem", "MinimizeAll1", "&Minimize All", "", "Minimize all windows"},
        {"WindowArrangeItem", "ArrangeIcons1", "&Arrange Icons", "",
         "Arrange window icons at bottom of main window"},
        {"Help1", "Help2", "&Help", "", "Help commands"},
        {"HelpAboutItem", "About1", "&About", "", "About Larnowe"},
    };
    // Turns a table entry into two test rows, tagged with the action name so a failure points at
    // the exact action. For example, the New entry yields rows FileNewItem and New1, both
    // expecting Ctrl+N.
    for (const Row& r : rows) {
        QTest::addRow("%s", r.bar) << r.bar << r.caption << r.shortcut << r.hint;
        QTest::addRow("%s", r.pop) << r.pop << r.caption << r.shortcut << r.hint;
    }
    // The three display toggles are looked up under a single name, so they are added by hand
    // instead of through the paired table.
    QTest::addRow("toolbar") << "toolbar"
                             << "Toolbar"
                             << ""
                             << "Toggles the toolbar on or off";
    QTest::addRow("Hints1") << "Hints1"
                            << "Hints"
                            << ""
                            << "Toggles the hints on or off";
    QTest::addRow("StatusBar1") << "StatusBar1"
                                << "Status Bar"
                                << ""
                                << "Toggles the status bar on or off";
}

void TestMainWindow::menuItems() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(QString, hint);
    MainFixture f;
    QAction* a = f.main->action(name);
    // Stops this row with the missing name in the message before the pointer is used below.
    QVERIFY2(a, qPrintable(name));
    QCOMPARE(a->objectName(), name);
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->shortcut().toString(), shortcut);
    QCOMPARE(a->statusTip(), hint);
}

// The left values are x positions inside the toolbar panel. Neighbours within a group are 24 apart
// while a button is 25 wide, so OpenBtn covers x 39 to 63 and SaveBtn begins at 63, sharing one
// pixel column; larger steps separate the groups.
void TestMainWindow::toolButtons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("status");
    QTest::newRow("SpeedButton1") << "SpeedButton1" << 8 << "New"
                                  << "Create a new file";
    QTest::newRow("OpenBtn") << "OpenBtn" << 39 << "Open..."
                             << "Open an existing file";
    QTest::newRow("SaveBtn") << "SaveBtn" << 63 << "Save"
                             << "Save current file";
    QTest::newRow("SpeedButton2") << "SpeedButton2" << 96 << "Print..."
                                  << "Print out a file";
    QTest::newRow("SpeedButton3") << "SpeedButton3" << 120 << "Printer Setup..."
                                  << "Change printer settings";
    QTest::newRow("SpeedButton4") << "SpeedButton4" << 152 << "Options..."
                                  << "Change the options for Larnowe";
    QTest::newRow("SpeedButton5") << "SpeedButton5" << 192 << "Undo"
                                  << "Undo last action";
    QTest::newRow("SpeedButton6") << "SpeedButton6" << 224 << "Cut"
                                  << "Delete and copy selection to the clipboard";
    QTest::newRow("SpeedButton7") << "SpeedButton7" << 248 << "Copy"
                                  << "Copy selection to the clipboard";
    QTest::newRow("SpeedButton8") << "SpeedButton8" << 272 << "Paste"
                                  << "Paste from clipboard at cursor";
    QTest::newRow("SpeedButton13") << "SpeedButton13" << 312 << "About..."
                                   << "About Larnowe";
    QTest::newRow("ExitBtn") << "ExitBtn" << 352 << "Exit"
                             << "Exit Larnowe";
}

void TestMainWindow::toolButtons() {
    QFETCH(QString, name);
    QFETCH(int, left);
    QFETCH(QString, tip);
    QFETCH(QString, status);
    MainFixture f;
    QToolButton* b = f.main->button(name);
    QVERIFY(b);
    // geometry() is relative to the parent, so the position check below only means something once
    // the parent is known to be the panel.
    QCOMPARE(b->parentWidget(), f.main->toolbarPanel());
    QCOMPARE(b->geometry(), QRect(left, 2, 25, 25));
    QVERIFY(b->autoRaise());
    QCOMPARE(b->toolTip(), tip);
    QCOMPARE(b->statusTip(), status);
    QVERIFY(!b->icon().isNull());
}

// Describes the window with no recipe open: commands that need a document are disabled, while New,
// Open, the setup commands, About and Exit stay available.
void TestMainWindow::startupState() {
    MainFixture f({.window = MainSetup::Shown});
    MainWindow& m = *f.main;
    QCOMPARE(m.windowTitle(), QString("Larnowe  Ver 0.1b"));
    QCOMPARE(applicationTitle(), QString("Larnowe  Ver 0.1b"));
    QCOMPARE(m.toolbarPanel()->height(), 30);
    QCOMPARE(m.statusLine()->height(), 19);
    QStringList shownTopLevel;
    for (QAction* a : m.menuBar()->actions())
        if (a->isVisible())
            shownTopLevel << a->objectName();
    // The comparison covers order as well as content, so an Edit or Window menu that is visible
    // without a recipe fails here.
    QCOMPARE(shownTopLevel, QStringList({"File1", "Help1"}));
    // Both the menu bar and the pop-up names are listed because they are separate actions, and
    // disabling one does not show that its twin is disabled.
    for (const char* off : {"FileCloseItem", "FileSaveItem", "FileSaveAsItem", "Print1", "Close1",
                            "Save1", "SaveAs1", "Print2"})
        QVERIFY2(!m.action(off)->isEnabled(), off);
    for (const char* off : {"SaveBtn", "SpeedButton2", "SpeedButton5", "SpeedButton6",
                            "SpeedButton7", "SpeedButton8"})
        QVERIFY2(!m.button(off)->isEnabled(), off);
    for (const char* on :
         {"SpeedButton1", "OpenBtn", "SpeedButton3", "SpeedButton4", "SpeedButton13", "ExitBtn"})
        QVERIFY2(m.button(on)->isEnabled(), on);
    QVERIFY(m.action("toolbar")->isChecked() && m.action("Hints1")->isChecked() &&
            m.action("StatusBar1")->isChecked());
    // With nothing changed yet, the settings must equal a default-constructed value.
    QCOMPARE(m.printSettings(), PrintSettings{});
}

// The limit counts windows open now, not windows created: ten succeed, the eleventh is refused
// with one error box, and closing one makes room for another.
void TestMainWindow::newStopsAtTenWindows() {
    MainFixture f({.window = MainSetup::Shown});
    for (int i = 0; i < 10; ++i)
        f.main->newRecipe();
    QCOMPARE(f.main->recipes().count(), 10);
    // Proves that the tenth window is still within the limit and raised no message.
    QVERIFY(f.fakes.messages.calls.isEmpty());
    QCOMPARE(f.main->recipes().activeWindow()->windowTitle(), QString("Untitled10"));

    f.main->newRecipe();
    QCOMPARE(f.main->recipes().count(), 10);
    QCOMPARE(f.fakes.messages.texts(),
             QStringList{"Too many windows open, please close one before trying this operation "
                         "again."});
    QCOMPARE(f.fakes.messages.calls[0].kind, MessageBoxes::Kind::Error);
    QCOMPARE(f.fakes.messages.calls[0].buttons, MessageBoxes::Buttons(MessageBoxes::Ok));

    f.main->recipes().activeWindow()->close();
    MainFixture::settle();
    QCOMPARE(f.main->recipes().count(), 9);
    f.main->newRecipe();
    QCOMPARE(f.main->recipes().count(), 10);
    // Still the single message from the refused attempt, so the window created after closing one
    // raised no second error.
    QCOMPARE(f.fakes.messages.calls.size(), 1);
}

// An untitled number is the count of open windows plus one, not a running counter. With Untitled1
// and Untitled2 open, closing the first leaves one, so the next is Untitled2 again and two windows
// share that title.
void TestMainWindow::untitledCountsOpenWindows() {
    MainFixture f({.window = MainSetup::Shown});
    f.main->newRecipe();
    RecipeWindow* first = f.main->recipes().activeWindow();
    f.main->newRecipe();
    QCOMPARE(f.main->recipes().activeWindow()->windowTitle(), QString("Untitled2"));
    // windowAt() goes by recent activity, not creation: the older of the two windows sits at index
    // 1 once the newer one is active.
    QCOMPARE(f.main->recipes().windowAt(1), first);
    first->close();
    MainFixture::settle();
    f.main->newRecipe();
    QCOMPARE(f.main->recipes().activeWindow()->windowTitle(), QString("Untitled2"));
    QCOMPARE(f.main->recipes().count(), 2);
    // The new window has the focus in its Date field.
    QCOMPARE(QApplication::focusWidget(),
             f.main->recipes().activeWindow()->lineEdit(RecipeField::Date));
}

void TestMainWindow::tabOrder() {
    MainFixture f({.window = MainSetup::Active});
    f.main->newRecipe();
    RecipeWindow* c = f.main->recipes().activeWindow();
    // Focus may arrive only after events are processed, so this polls until the Date field has it;
    // the key presses below depend on that starting point.
    QTRY_COMPARE(QApplication::focusWidget(), c->lineEdit(RecipeField::Date));
    // The Date field comes last because the walk starts there, so five Tabs must complete the full
    // circle.
    const QList<QWidget*> order{c->memo(RecipeField::Ingredients), c->memo(RecipeField::Directions),
                                c->lineEdit(RecipeField::RecipeName),
                                c->lineEdit(RecipeField::RecipeFrom),
                                c->lineEdit(RecipeField::Date)};
    for (QWidget* next : order) {
        // The key goes to whichever widget has focus at that moment, so the second and third
        // presses land in the two memos.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // Tab leaves a memo instead of typing a tab into it.
    QVERIFY(c->memo(RecipeField::Ingredients)->toPlainText().isEmpty());
}

void TestMainWindow::statusLineShowsHints() {
    MainFixture f({.window = MainSetup::Shown});
    QStatusBar* bar = f.main->statusLine();
    // A disabled tool button still gives its status text.
    QToolButton* save = f.main->button("SaveBtn");
    QVERIFY(!save->isEnabled());
    QCOMPARE(StatusHints::hintFor(save), QString("Save current file"));
    // Nothing with a hint under a recipe window.
    f.main->newRecipe();
    QCOMPARE(StatusHints::hintFor(f.main->recipes().activeWindow()->memo(RecipeField::Ingredients)),
             QString());
    // A highlighted menu item reports its hint.
    QMenu* file = f.main->menuBar()->findChild<QMenu*>("File1");
    QVERIFY(file);
    // Sends the status tip event directly, which avoids having to open the menu and hover over the
    // item.
    f.main->action("FileOpenItem")->showStatusText(file);
    QCOMPARE(bar->currentMessage(), QString("Open an existing file"));
    // A highlighted pop-up item reports its hint too.
    f.main->popupMenu()->popup(QPoint(10, 10));
    // popup() returns at once, unlike exec(), so the test can go on while the menu is open.
    QVERIFY(QApplication::activePopupWidget());
    for (const char* item : {"New1", "Hints1"}) {
        f.main->action(item)->showStatusText();
        QCOMPARE(bar->currentMessage(), f.main->action(item)->statusTip());
    }
    f.main->popupMenu()->hide();

    // Left back out of a pop-up sub-menu: the parent item is highlighted again
    // and its hint is shown again.
    f.main->popupMenu()->popup(QPoint(10, 10));
    // Down highlights the first entry. The active popup is fetched again for every key because the
    // sub-menu takes over after Right and the parent after Left.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
    QCOMPARE(bar->currentMessage(), QString("File related commands"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
    // A sub-menu can open with a delay, so this polls until its first item has reported a hint.
    QTRY_COMPARE(bar->currentMessage(), QString("Create a new file"));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Left);
    QCOMPARE(QApplication::activePopupWidget(), f.main->popupMenu());
    // The message is read only after idle(), so it is the lasting text that is checked rather than
    // one shown in passing.
    MainFixture::idle();
    QCOMPARE(bar->currentMessage(), QString("File related commands"));
    f.main->popupMenu()->hide();

    // Hints reach the status line with tool tips switched off too.
    f.main->setShown(DisplayOption::Hints, false);
    // The bar last showed the File hint, so the New hint can only appear if this call really
    // updates it.
    f.main->action("FileNewItem")->showStatusText(file);
    QCOMPARE(bar->currentMessage(), QString("Create a new file"));
}

void TestMainWindow::aboutLinksReachTheShell() {
    UrlCatcher catcher;
    // Handlers are registered per scheme, and while they are set openUrl() calls the catcher
    // instead of starting a mail program or browser.
    QDesktopServices::setUrlHandler("mailto", &catcher, "open");
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    // Declared before the box that uses it, so it is destroyed after the box.
    QtLinkOpener links;
    AboutBox about(links);
    QCOMPARE(about.windowTitle(), QString("About Larnowe"));
    about.show();
    auto* mail = about.findChild<LinkLabel*>("Label1");
    auto* web = about.findChild<LinkLabel*>("Label2");
    QVERIFY(mail && web);
    QTest::mouseClick(mail, Qt::LeftButton);
    QTest::mouseClick(web, Qt::LeftButton);
    // The expected order is the click order, mail first and web second.
    QCOMPARE(catcher.urls, (QList<QUrl>{QUrl("mailto:larnowe@example.org"),
                                        QUrl("https://larnowe.example.org")}));
    QVERIFY(about.isVisible()); // a link leaves the box open
    QTest::keyClick(&about, Qt::Key_Return);
    QVERIFY(!about.isVisible());
    // Handlers are global to the application, so they are removed before the catcher goes out of
    // scope.
    QDesktopServices::unsetUrlHandler("mailto");
    QDesktopServices::unsetUrlHandler("https");
}

// Activation order, not creation order, decides how windows close on exit. After creating 1, 2 and
// 3 and then activating 1, the recency order is 1, 3, 2, so they close as 2, 3, 1. Creation order
// would give 1, 2, 3, which is why the extra activation is needed to tell the two apart.
void TestMainWindow::exitClosesLeastRecentlyActiveFirst() {
    MainFixture f({.window = MainSetup::Shown});
    QStringList closed;
    for (int i = 0; i < 3; ++i) {
        f.main->newRecipe();
        // Closed windows are destroyed in the order they were closed.
        connect(f.main->recipes().activeWindow(), &QObject::destroyed, this,
                [&closed, title = f.main->recipes().activeWindow()->windowTitle()] {
                    // The title was copied when the connection was made, because the window can no
                    // longer be asked for it once destroyed() is emitted.
                    closed << title;
                });
    }
    // Index 2 is the least recently active of the three, which is the first window created.
    f.main->mdiArea()->setActiveSubWindow(
        f.main->recipes().windowAt(2)); // Untitled1 becomes active
    QCOMPARE(f.main->recipes().activeWindow()->windowTitle(), QString("Untitled1"));
    f.main->exitProgram();
    MainFixture::settle();
    QCOMPARE(closed, QStringList({"Untitled2", "Untitled3", "Untitled1"}));
    QVERIFY(!f.main->isVisible());
}

// Supplies main() with a QApplication, which widgets require. The moc include after it is needed
// because the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
