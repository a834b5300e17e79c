#include "mainfixture.h"

#include "documents/childwin.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace larnowe;
using namespace larnowe::test;

namespace {

const char* const kEnabledRows[] = {"FileCloseItem", "FileSaveItem", "FileSaveAsItem", "Print1",
                                    "Close1",        "Save1",        "SaveAs1",        "Print2"};
const char* const kButtonRows[] = {"SaveBtn",      "SpeedButton2", "SpeedButton5",
                                   "SpeedButton6", "SpeedButton7", "SpeedButton8"};
const char* const kMenuRows[] = {"Window1", "Edit", "Edit1", "Window2"};

// Every row of the rule in the state for "some open" (true) or "none open".
void verifyState(TMainForm& m, bool open) {
    for (const char* n : kEnabledRows)
        QVERIFY2(m.action(n)->isEnabled() == open, n);
    for (const char* n : kButtonRows)
        QVERIFY2(m.button(n)->isEnabled() == open, n);
    for (const char* n : kMenuRows)
        QVERIFY2(m.action(n)->isVisible() == open, n);
    // Items inside the hidden menus are never disabled.
    for (const char* n : {"Undo1", "Cut1", "Copy1", "Paste1", "Undo2", "Paste2", "Cascade1",
                          "WindowTileItem", "WindowArrangeItem"})
        QVERIFY2(m.action(n)->isEnabled(), n);
}

struct ListEntry {
    QString text;
    bool checked;
};

// Only the active window's entry draws a check mark; the others draw no
// indicator at all, which for a menu item means not being checkable.
void verifyOnlyActiveCheckable(TMainForm& m) {
    emit m.windowMenu()->aboutToShow();
    bool afterSeparator = false;
    for (QAction* a : m.windowMenu()->actions()) {
        afterSeparator = afterSeparator || a->isSeparator();
        if (afterSeparator && !a->isSeparator())
            QCOMPARE(a->isCheckable(), a->isChecked());
    }
}

// The list is made each time the Window menu is about to show.
QList<ListEntry> windowList(TMainForm& m) {
    emit m.windowMenu()->aboutToShow();
    QList<ListEntry> out;
    bool afterSeparator = false;
    for (QAction* a : m.windowMenu()->actions()) {
        if (a->isSeparator()) {
            afterSeparator = true;
            continue;
        }
        if (afterSeparator)
            out.append({a->text(), a->isChecked()});
    }
    return out;
}

} // namespace

class TestCommandState : public QObject {
    Q_OBJECT
private slots:
    void followsCreationAndDestruction();
    void minimizedWindowsStillCount();
    void tenWindowsAndRefusedNew();
    void windowListFollowsActivationAndCaptions();
    void minimizeAllGoesFromLeastRecentlyActive();
    void tileStacksFullWidthRows();
    void cascadeKeepsTitleBarsVisible();
    void arrangeIconsMovesOnlyMinimized();
    void editCommandsReachTheFocusedField();
    void menuShortcutsWinInFields();
    void disabledShortcutsDoNothing();
};

void TestCommandState::followsCreationAndDestruction() {
    MainFixture f;
    f.main->show();
    verifyState(*f.main, false);
    f.main->FileNewItemClick();
    verifyState(*f.main, true);
    // A window created and closed again (as a rejected file does) leaves the
    // state as it was once it is gone; until then it still counts.
    f.main->FileNewItemClick();
    f.main->recipes().active()->close();
    verifyState(*f.main, true);
    MainFixture::settle();
    QCOMPARE(f.main->recipes().count(), 1);
    verifyState(*f.main, true);
    f.main->FileCloseItemClick();
    verifyState(*f.main, true); // closed but not yet destroyed
    MainFixture::settle();
    QCOMPARE(f.main->recipes().count(), 0);
    verifyState(*f.main, false);
    QVERIFY(windowList(*f.main).isEmpty());
}

void TestCommandState::minimizedWindowsStillCount() {
    MainFixture f;
    f.main->show();
    f.main->FileNewItemClick();
    f.main->FileNewItemClick();
    f.main->WindowMinimizeItemClick();
    for (int i = 0; i < 2; ++i)
        QVERIFY(f.main->recipes().at(i)->isMinimized());
    f.main->UpdateMenuItems();
    verifyState(*f.main, true);
}

void TestCommandState::tenWindowsAndRefusedNew() {
    MainFixture f;
    f.main->show();
    for (int i = 0; i < 11; ++i)
        f.main->FileNewItemClick();
    QCOMPARE(f.main->recipes().count(), 10);
    QCOMPARE(f.fakes.messages.calls.size(), 1);
    verifyState(*f.main, true);
    QCOMPARE(windowList(*f.main).size(), 10);
}

void TestCommandState::windowListFollowsActivationAndCaptions() {
    MainFixture f;
    f.main->show();
    f.main->FileNewItemClick();
    f.main->FileNewItemClick();
    auto list = windowList(*f.main);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].text, QString("&1 Untitled1"));
    QCOMPARE(list[1].text, QString("&2 Untitled2"));
    QVERIFY(!list[0].checked && list[1].checked);
    verifyOnlyActiveCheckable(*f.main);

    // Choosing an entry activates its window.
    QAction* first = nullptr;
    for (QAction* a : f.main->windowMenu()->actions())
        if (a->text() == "&1 Untitled1")
            first = a;
    first->trigger();
    QCOMPARE(f.main->recipes().active()->windowTitle(), QString("Untitled1"));
    QVERIFY(windowList(*f.main)[0].checked);
    verifyOnlyActiveCheckable(*f.main);

    f.main->recipes().active()->setWindowTitle("Pie & Mash");
    QCOMPARE(windowList(*f.main)[0].text, QString("&1 Pie && Mash"));

    // Closing the active one checks the other.
    f.main->FileCloseItemClick();
    MainFixture::settle();
    list = windowList(*f.main);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].text, QString("&1 Untitled2"));
    QVERIFY(list[0].checked);
    verifyState(*f.main, true);
}

void TestCommandState::minimizeAllGoesFromLeastRecentlyActive() {
    MainFixture f;
    f.main->show();
    for (int i = 0; i < 3; ++i)
        f.main->FileNewItemClick();
    // C = Untitled1 least recently active, A = Untitled3 active; B already minimized stays.
    QStringList order;
    for (int i = 0; i < 3; ++i) {
        TMDIChild* c = f.main->recipes().at(i);
        connect(c, &QMdiSubWindow::windowStateChanged, this,
                [&order, c](Qt::WindowStates old, Qt::WindowStates now) {
                    if ((now & Qt::WindowMinimized) && !(old & Qt::WindowMinimized))
                        order << c->windowTitle();
                });
    }
    f.main->WindowMinimizeItemClick();
    QCOMPARE(order, QStringList({"Untitled1", "Untitled2", "Untitled3"}));
    order.clear();
    f.main->WindowMinimizeItemClick();
    QVERIFY(order.isEmpty()); // already minimized: untouched
}

void TestCommandState::tileStacksFullWidthRows() {
    MainFixture f;
    f.main->resize(900, 700);
    f.main->show();
    f.main->FileNewItemClick();
    f.main->FileNewItemClick();
    f.main->WindowTileItemClick();
    const QSize area = f.main->mdiArea()->viewport()->size();
    const QRect top = f.main->recipes().at(0)->geometry();
    const QRect bottom = f.main->recipes().at(1)->geometry();
    QCOMPARE(top.topLeft(), QPoint(0, 0));
    QCOMPARE(top.width(), area.width());
    QCOMPARE(bottom.width(), area.width());
    QCOMPARE(bottom.top(), top.bottom() + 1);
    QCOMPARE(bottom.bottom(), area.height() - 1);
}

void TestCommandState::cascadeKeepsTitleBarsVisible() {
    MainFixture f;
    f.main->resize(900, 700);
    f.main->show();
    for (int i = 0; i < 3; ++i)
        f.main->FileNewItemClick();
    f.main->WindowCascadeItemClick();
    const QRect back = f.main->recipes().at(2)->geometry();
    const QRect middle = f.main->recipes().at(1)->geometry();
    const QRect front = f.main->recipes().at(0)->geometry();
    QCOMPARE(back.topLeft(), QPoint(0, 0));
    QVERIFY(middle.top() > back.top() && middle.left() > back.left());
    QVERIFY(front.top() > middle.top() && front.left() > middle.left());
    QCOMPARE(f.main->recipes().active(), f.main->recipes().at(0));
}

void TestCommandState::arrangeIconsMovesOnlyMinimized() {
    MainFixture f;
    f.main->resize(900, 700);
    f.main->show();
    f.main->FileNewItemClick();
    f.main->FileNewItemClick();
    TMDIChild* normal = f.main->recipes().at(0);
    TMDIChild* icon = f.main->recipes().at(1);
    icon->showMinimized();
    normal->move(123, 45);
    f.main->WindowArrangeItemClick();
    QCOMPARE(normal->pos(), QPoint(123, 45));
    QCOMPARE(icon->x(), 0);
    QCOMPARE(icon->geometry().bottom(), f.main->mdiArea()->viewport()->height() - 1);
}

void TestCommandState::editCommandsReachTheFocusedField() {
    MainFixture f;
    f.main->show();
    f.main->activateWindow();
    // With no recipe window nothing holds a field: the commands do nothing.
    f.main->Paste1Click();
    f.main->FileNewItemClick();
    TMDIChild* c = f.main->recipes().active();
    QGuiApplication::clipboard()->setText("flour");
    c->Memo1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), c->Memo1);
    QVERIFY(!c->isFieldModified(TMDIChild::Ingredients));
    f.main->button("SpeedButton8")->click();
    QCOMPARE(c->Memo1->toPlainText(), QString("flour"));
    QVERIFY(c->isFieldModified(TMDIChild::Ingredients));
    c->Memo1->selectAll();
    f.main->action("Cut2")->trigger();
    QCOMPARE(c->Memo1->toPlainText(), QString());
    f.main->Undo1Click();
    QCOMPARE(c->Memo1->toPlainText(), QString("flour"));
    // Undoing back to the text as it was still leaves the field changed.
    c->Edit2->setFocus();
    QTest::keyClicks(c->Edit2, "x");
    f.main->Undo1Click();
    QCOMPARE(c->Edit2->text(), QString());
    QVERIFY(c->isFieldModified(TMDIChild::RecipeName));
    c->Memo1->setFocus();
    c->Memo1->selectAll();
    f.main->Copy1Click();
    QGuiApplication::clipboard()->clear();
    f.main->Copy1Click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("flour"));
}

void TestCommandState::menuShortcutsWinInFields() {
    MainFixture f;
    f.main->show();
    f.main->activateWindow();
    f.main->FileNewItemClick();
    TMDIChild* c = f.main->recipes().active();
    QTRY_COMPARE(QApplication::focusWidget(), c->Edit1);
    QSignalSpy saveAs(f.main->action("FileSaveAsItem"), &QAction::triggered);
    c->Edit1->setText("1/2/97");
    QTest::keyClick(c->Edit1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(saveAs.count(), 1);
    QVERIFY(!c->Edit1->hasSelectedText());

    // Ctrl+Z undoes exactly one step.
    c->Edit2->setFocus();
    c->Edit2->insert("one");
    c->Edit2->setCursorPosition(0); // a cursor move ends an undo step
    c->Edit2->insert("two");
    QTest::keyClick(c->Edit2, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(c->Edit2->text(), QString("one"));
    QGuiApplication::clipboard()->setText("X");
    c->Edit2->end(false);
    QTest::keyClick(c->Edit2, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(c->Edit2->text(), QString("oneX"));
}

void TestCommandState::disabledShortcutsDoNothing() {
    MainFixture f;
    f.main->show();
    f.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.main.get()));
    QSignalSpy save(f.main->action("FileSaveItem"), &QAction::triggered);
    QSignalSpy saveAs(f.main->action("FileSaveAsItem"), &QAction::triggered);
    QSignalSpy print(f.main->action("Print1"), &QAction::triggered);
    QSignalSpy paste(f.main->action("Paste1"), &QAction::triggered);
    QTest::keyClick(f.main.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(f.main.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f.main.get(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(save.count() + saveAs.count() + print.count(), 0);
    // The Edit menu is hidden but its shortcuts stay in force.
    QTest::keyClick(f.main.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(paste.count(), 1);
    QCOMPARE(f.main->recipes().count(), 0);
}

QTEST_MAIN(TestCommandState)
#include "tst_commandstate.moc"
