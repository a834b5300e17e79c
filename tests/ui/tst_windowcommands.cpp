// The Window menu's commands: Cascade, Tile, Minimize All, Arrange Icons and
// the list of open recipe windows.

#include "commandchecks.h"
#include "mainfixture.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QTest>

using namespace larnowe;
using namespace larnowe::test;

namespace {

// Only the active window's entry draws a check mark; the others draw no
// indicator at all, which for a menu item means not being checkable.
void verifyOnlyActiveCheckable(MainWindow& m) {
    // The menu is not opened on screen here, so its signal is emitted by hand to run whatever is
    // connected to it before the actions are read.
    emit m.windowMenu()->aboutToShow();
    bool afterSeparator = false;
    for (QAction* a : m.windowMenu()->actions()) {
        // The flag latches at the first separator, so the fixed commands above it are skipped and
        // the entries below it are compared. Later separators are skipped too.
        afterSeparator = afterSeparator || a->isSeparator();
        if (afterSeparator && !a->isSeparator())
            QCOMPARE(a->isCheckable(), a->isChecked());
    }
}

} // namespace

// Qt Test runs each private slot as a test. Each one builds its own MainFixture, so no windows or
// titles carry over between them.
class TestWindowCommands : public QObject {
    Q_OBJECT
private slots:
    void windowListFollowsActivationAndCaptions();
    void minimizeAllGoesFromLeastRecentlyActive();
    void tileStacksFullWidthRows();
    void cascadeKeepsTitleBarsVisible();
    void arrangeIconsMovesOnlyMinimized();
};

void TestWindowCommands::windowListFollowsActivationAndCaptions() {
    MainFixture f({.window = MainSetup::Shown});
    f.main->newRecipe();
    f.main->newRecipe();
    auto list = windowList(*f.main);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].text, QString("&1 Untitled1"));
    QCOMPARE(list[1].text, QString("&2 Untitled2"));
    // The window created last is the active one, so the check mark starts on the second entry.
    QVERIFY(!list[0].checked && list[1].checked);
    verifyOnlyActiveCheckable(*f.main);

    // Choosing an entry activates its window.
    QAction* first = nullptr;
    for (QAction* a : f.main->windowMenu()->actions())
        if (a->text() == "&1 Untitled1")
            first = a;
    first->trigger();
    QCOMPARE(f.main->recipes().activeWindow()->windowTitle(), QString("Untitled1"));
    QVERIFY(windowList(*f.main)[0].checked);
    verifyOnlyActiveCheckable(*f.main);

    // A single ampersand in menu text marks the shortcut character, so one in a title has to be
    // doubled to show literally, while the one before the number stays single.
    f.main->recipes().activeWindow()->setWindowTitle("Pie & Mash");
    QCOMPARE(windowList(*f.main)[0].text, QString("&1 Pie && Mash"));

    // Closing the active one checks the other.
    f.main->closeRecipe();
    MainFixture::settle();
    list = windowList(*f.main);
    QCOMPARE(list.size(), 1);
    // The number is the position in the list, not part of the window: Untitled2 moves from &2 to
    // &1 and keeps its title.
    QCOMPARE(list[0].text, QString("&1 Untitled2"));
    QVERIFY(list[0].checked);
    verifyCommandState(*f.main, true);
}

void TestWindowCommands::minimizeAllGoesFromLeastRecentlyActive() {
    MainFixture f({.window = MainSetup::Shown});
    for (int i = 0; i < 3; ++i)
        f.main->newRecipe();
    // C = Untitled1 least recently active, A = Untitled3 active; B already minimized stays.
    QStringList order;
    for (int i = 0; i < 3; ++i) {
        RecipeWindow* c = f.main->recipes().windowAt(i);
        connect(c, &QMdiSubWindow::windowStateChanged, this,
                [&order, c](Qt::WindowStates old, Qt::WindowStates now) {
                    // The signal also fires for other state changes, such as activation. Only the
                    // step from not minimized to minimized counts, so a window is recorded once
                    // per minimize.
                    if ((now & Qt::WindowMinimized) && !(old & Qt::WindowMinimized))
                        order << c->windowTitle();
                });
    }
    f.main->minimizeAllWindows();
    QCOMPARE(order, QStringList({"Untitled1", "Untitled2", "Untitled3"}));
    // Emptied so that the next check sees only what the second call does.
    order.clear();
    f.main->minimizeAllWindows();
    QVERIFY(order.isEmpty()); // already minimized: untouched
}

void TestWindowCommands::tileStacksFullWidthRows() {
    MainFixture f;
    f.main->resize(900, 700);
    f.main->show();
    f.main->newRecipe();
    f.main->newRecipe();
    f.main->tileWindows();
    // Measured from the viewport, since the main window's 900x700 is not all available to the
    // recipe windows.
    const QSize area = f.main->mdiArea()->viewport()->size();
    const QRect top = f.main->recipes().windowAt(0)->geometry();
    const QRect bottom = f.main->recipes().windowAt(1)->geometry();
    QCOMPARE(top.topLeft(), QPoint(0, 0));
    QCOMPARE(top.width(), area.width());
    QCOMPARE(bottom.width(), area.width());
    // QRect::bottom() is top + height - 1, so a row at 0 with height 300 ends at 299 and its
    // neighbour starts at 300. Together with the next check this rules out a gap, an overlap or an
    // uncovered strip.
    QCOMPARE(bottom.top(), top.bottom() + 1);
    QCOMPARE(bottom.bottom(), area.height() - 1);
}

void TestWindowCommands::cascadeKeepsTitleBarsVisible() {
    MainFixture f;
    f.main->resize(900, 700);
    f.main->show();
    for (int i = 0; i < 3; ++i)
        f.main->newRecipe();
    f.main->cascadeWindows();
    const QRect back = f.main->recipes().windowAt(2)->geometry();
    const QRect middle = f.main->recipes().windowAt(1)->geometry();
    const QRect front = f.main->recipes().windowAt(0)->geometry();
    QCOMPARE(back.topLeft(), QPoint(0, 0));
    // Each window must sit strictly lower and further right than the one behind it. The size of
    // the step is left open.
    QVERIFY(middle.top() > back.top() && middle.left() > back.left());
    QVERIFY(front.top() > middle.top() && front.left() > middle.left());
    QCOMPARE(f.main->recipes().activeWindow(), f.main->recipes().windowAt(0));
}

void TestWindowCommands::arrangeIconsMovesOnlyMinimized() {
    MainFixture f;
    f.main->resize(900, 700);
    f.main->show();
    f.main->newRecipe();
    f.main->newRecipe();
    RecipeWindow* normal = f.main->recipes().windowAt(0);
    RecipeWindow* icon = f.main->recipes().windowAt(1);
    icon->showMinimized();
    // A position no layout would be likely to choose, so that any rearranging of the normal window
    // shows up.
    normal->move(123, 45);
    f.main->arrangeIcons();
    QCOMPARE(normal->pos(), QPoint(123, 45));
    QCOMPARE(icon->x(), 0);
    // Flush with the last pixel row: a viewport 600 high gives a bottom of 599.
    QCOMPARE(icon->geometry().bottom(), f.main->mdiArea()->viewport()->height() - 1);
}

// Supplies main() with a QApplication, which widgets need. The .moc include has to follow this
// source file's name, because the Q_OBJECT class is defined here and not in a header.
QTEST_MAIN(TestWindowCommands)
#include "tst_windowcommands.moc"
