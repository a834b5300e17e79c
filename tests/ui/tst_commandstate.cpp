// The command-state rule as recipe windows come and go, and the edit commands
// and shortcuts it governs.

#include "commandchecks.h"
#include "mainfixture.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace larnowe;
using namespace larnowe::test;

class TestCommandState : public QObject {
    Q_OBJECT
private slots:
    void followsCreationAndDestruction();
    void minimizedWindowsStillCount();
    void popupMadeLateFollowsTheRule();
    void tenWindowsAndRefusedNew();
    void editCommandsReachTheFocusedField();
    void menuShortcutsWinInFields();
    void disabledShortcutsDoNothing();
};

void TestCommandState::followsCreationAndDestruction() {
    MainFixture f({.window = MainSetup::Shown});
    verifyCommandState(*f.main, false);
    f.main->newRecipe();
    verifyCommandState(*f.main, true);
    // A window created and closed again (as a rejected file does) leaves the
    // state as it was once it is gone; until then it still counts.
    f.main->newRecipe();
    f.main->recipes().activeWindow()->close();
    verifyCommandState(*f.main, true);
    MainFixture::settle();
    QCOMPARE(f.main->recipes().count(), 1);
    verifyCommandState(*f.main, true);
    f.main->closeRecipe();
    verifyCommandState(*f.main, true); // closed but not yet destroyed
    MainFixture::settle();
    QCOMPARE(f.main->recipes().count(), 0);
    verifyCommandState(*f.main, false);
    QVERIFY(windowList(*f.main).isEmpty());
}

void TestCommandState::popupMadeLateFollowsTheRule() {
    // Never painted, so the pop-up menu is not made until asked for; made
    // after windows came, it starts with the state the rule gives now.
    MainFixture f;
    QVERIFY(!f.main->findChild<QMenu*>("PopupMenu1"));
    f.main->newRecipe();
    QVERIFY(!f.main->findChild<QMenu*>("PopupMenu1"));
    verifyCommandState(*f.main, true);
    QCOMPARE(f.main->findChild<QMenu*>("PopupMenu1"), f.main->popupMenu());
    QCOMPARE(f.main->popupMenu()->actions().size(), 8); // four menus, N5, three toggles
}

void TestCommandState::minimizedWindowsStillCount() {
    MainFixture f({.window = MainSetup::Shown});
    f.main->newRecipe();
    f.main->newRecipe();
    f.main->minimizeAllWindows();
    for (int i = 0; i < 2; ++i)
        QVERIFY(f.main->recipes().windowAt(i)->isMinimized());
    f.main->updateCommandStates();
    verifyCommandState(*f.main, true);
}

void TestCommandState::tenWindowsAndRefusedNew() {
    MainFixture f({.window = MainSetup::Shown});
    for (int i = 0; i < 11; ++i)
        f.main->newRecipe();
    QCOMPARE(f.main->recipes().count(), 10);
    QCOMPARE(f.fakes.messages.calls.size(), 1);
    verifyCommandState(*f.main, true);
    QCOMPARE(windowList(*f.main).size(), 10);
}

void TestCommandState::editCommandsReachTheFocusedField() {
    MainFixture f({.window = MainSetup::Active});
    // With no recipe window nothing holds a field: the commands do nothing.
    f.main->paste();
    f.main->newRecipe();
    RecipeWindow* c = f.main->recipes().activeWindow();
    QGuiApplication::clipboard()->setText("flour");
    c->memo(RecipeField::Ingredients)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), c->memo(RecipeField::Ingredients));
    QVERIFY(!c->document()->isFieldModified(RecipeField::Ingredients));
    f.main->button("SpeedButton8")->click();
    QCOMPARE(c->memo(RecipeField::Ingredients)->toPlainText(), QString("flour"));
    QVERIFY(c->document()->isFieldModified(RecipeField::Ingredients));
    c->memo(RecipeField::Ingredients)->selectAll();
    f.main->action("Cut2")->trigger();
    QCOMPARE(c->memo(RecipeField::Ingredients)->toPlainText(), QString());
    f.main->undo();
    QCOMPARE(c->memo(RecipeField::Ingredients)->toPlainText(), QString("flour"));
    // Undoing back to the text as it was still leaves the field changed.
    c->lineEdit(RecipeField::RecipeName)->setFocus();
    QTest::keyClicks(c->lineEdit(RecipeField::RecipeName), "x");
    f.main->undo();
    QCOMPARE(c->lineEdit(RecipeField::RecipeName)->text(), QString());
    QVERIFY(c->document()->isFieldModified(RecipeField::RecipeName));
    c->memo(RecipeField::Ingredients)->setFocus();
    c->memo(RecipeField::Ingredients)->selectAll();
    f.main->copy();
    QGuiApplication::clipboard()->clear();
    f.main->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("flour"));
}

void TestCommandState::menuShortcutsWinInFields() {
    MainFixture f({.window = MainSetup::Active});
    f.main->newRecipe();
    RecipeWindow* c = f.main->recipes().activeWindow();
    QTRY_COMPARE(QApplication::focusWidget(), c->lineEdit(RecipeField::Date));
    QSignalSpy saveAs(f.main->action("FileSaveAsItem"), &QAction::triggered);
    c->lineEdit(RecipeField::Date)->setText("1/2/97");
    QTest::keyClick(c->lineEdit(RecipeField::Date), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(saveAs.count(), 1);
    QVERIFY(!c->lineEdit(RecipeField::Date)->hasSelectedText());

    // Ctrl+Z undoes exactly one step.
    c->lineEdit(RecipeField::RecipeName)->setFocus();
    c->lineEdit(RecipeField::RecipeName)->insert("one");
    c->lineEdit(RecipeField::RecipeName)->setCursorPosition(0); // a cursor move ends an undo step
    c->lineEdit(RecipeField::RecipeName)->insert("two");
    QTest::keyClick(c->lineEdit(RecipeField::RecipeName), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(c->lineEdit(RecipeField::RecipeName)->text(), QString("one"));
    QGuiApplication::clipboard()->setText("X");
    c->lineEdit(RecipeField::RecipeName)->end(false);
    QTest::keyClick(c->lineEdit(RecipeField::RecipeName), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(c->lineEdit(RecipeField::RecipeName)->text(), QString("oneX"));
}

void TestCommandState::disabledShortcutsDoNothing() {
    MainFixture f({.window = MainSetup::Active});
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
