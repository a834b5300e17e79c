/*
 * Asks Qt's accessibility interfaces what a screen reader would be told about the main window, the
 * options dialog and the about box. Each test builds its own MainFixture with the windows it
 * needs, so nothing carries over from one test to the next. The helpers return lists of strings
 * rather than a yes or no, so a failed comparison can name the control or label at fault.
 */
#include "mainfixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace larnowe;
using namespace larnowe::test;

namespace {

// Every control a user can operate must tell a screen reader what it is.
QStringList unnamedControls(QWidget* root) {
    // Searches the descendants of root at any depth, but not root itself. An empty list means that
    // every control found has a name.
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // The line edit inside a combo box or spin box is left out, because the control around it
        // is checked in its place.
        const bool control =
            qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parent()) &&
             !qobject_cast<QAbstractSpinBox*>(w->parent()));
        // Qt gives such names to child widgets it makes for itself, which the program does not
        // name.
        if (!control || w->objectName().startsWith("qt_"))
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        // A control without any interface counts as unnamed, and so does one whose name is nothing
        // but spaces.
        if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
            out << w->objectName() + " (" + w->metaObject()->className() + ")";
    }
    return out;
}

// The names of the labels a control's interface says label it.
QStringList labelsOf(QAccessibleInterface* iface) {
    // An entry is the label's object name, a space and its spoken name, as in "Label3 Font:".
    QStringList out;
    for (const auto& [other, relation] : iface->relations(QAccessible::Label))
        out << other->object()->objectName() + " " + other->text(QAccessible::Name);
    return out;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void everyControlHasAName();
    void optionFieldsAreNamedByTheirLabels_data();
    void optionFieldsAreNamedByTheirLabels();
    void toolbarIsAToolbar();
    void aboutLinksAreLinks_data();
    void aboutLinksAreLinks();
};

// A recipe window is opened first so that its fields are among the controls searched under the
// main window.
void TestAccessibility::everyControlHasAName() {
    MainFixture f({.optionsDialog = true, .aboutBox = true, .window = MainSetup::Shown});
    f.main->newRecipe();
    QCOMPARE(unnamedControls(f.main.get()), QStringList());

    f.options->show();
    QCOMPARE(unnamedControls(f.options.get()), QStringList());
    f.options->hide();

    f.about->show();
    QCOMPARE(unnamedControls(f.about.get()), QStringList());
}

void TestAccessibility::optionFieldsAreNamedByTheirLabels_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("typed");
    // The fixture's font list is empty: a typed face is no choice there.
    QTest::newRow("font") << "ComboBox1"
                          << "Font"
                          << "Label3 Font:"
                          << "Courier New"
                          << "Arial";
    QTest::newRow("color") << "ComboBox2"
                           << "Color"
                           << "Label4 Color:"
                           << "Black"
                           << "Maroon";
    QTest::newRow("title style") << "ComboBox3"
                                 << "Title Style"
                                 << "Label6 Title Style:"
                                 << "Normal"
                                 << "Bold";
    // Nothing is typed in this row: the test returns before the typing part when the widget is no
    // combo box.
    QTest::newRow("size") << "SpinEdit1"
                          << "Size"
                          << "Label5 Size:"
                          << "12"
                          << "";
}

void TestAccessibility::optionFieldsAreNamedByTheirLabels() {
    QFETCH(QString, field);
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(QString, typed);
    MainFixture f({.optionsDialog = true, .window = MainSetup::Shown});
    f.options->show();
    auto* widget = f.options->findChild<QWidget*>(field);
    QVERIFY(widget);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Value), value);
    QCOMPARE(labelsOf(iface), QStringList{label});

    auto* box = qobject_cast<QComboBox*>(widget);
    if (!box)
        return; // the spin box's edit field is no node of its own
    QCOMPARE(iface->role(), QAccessible::ComboBox);
    QVERIFY(iface->state().editable);
    // The edit field, where Tab puts the focus, is named and labelled alike,
    // and is still the editable text it was.
    QCOMPARE(iface->childCount(), 2);
    // The edit field is reached both as the focus child and as child 1, and must lead back to the
    // combo box; otherwise a reader walking the tree up and down would end in different places.
    QAccessibleInterface* edit = iface->focusChild();
    QVERIFY(edit);
    QCOMPARE(edit->object(), box->lineEdit());
    QCOMPARE(iface->child(1), edit);
    QCOMPARE(iface->indexOfChild(edit), 1);
    QCOMPARE(edit->parent(), iface);
    QCOMPARE(edit->role(), QAccessible::EditableText);
    QCOMPARE(edit->text(QAccessible::Name), name);
    QCOMPARE(edit->text(QAccessible::Value), value);
    QCOMPARE(labelsOf(edit), QStringList{label});
    QAccessibleTextInterface* text = edit->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), value);
    QVERIFY(edit->editableTextInterface());

    // Typing still reaches the dialog, and the names stay the label's.
    box->setFocus();
    // With the old text selected, typing replaces it: "Black" becomes "Maroon", not "BlackMaroon".
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), typed);
    QCOMPARE(edit->text(QAccessible::Value), typed);
    QCOMPARE(iface->text(QAccessible::Name), name);
    // The button is enabled just when the typed text is in the list. For the font row
    // findText("Arial") is -1 on the empty list, so the button must be disabled.
    QCOMPARE(f.options->findChild<QPushButton*>("Button1")->isEnabled(), box->findText(typed) >= 0);
    // The list still opens from the reader.
    iface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    // A combo box without entries opens no list, so the font row expects false here and for the
    // expanded state below.
    QCOMPARE(box->view()->isVisible(), box->count() > 0);
    QCOMPARE(iface->state().expanded, box->count() > 0);
    box->hidePopup();
}

void TestAccessibility::toolbarIsAToolbar() {
    MainFixture f({.window = MainSetup::Shown});
    QWidget* panel = f.main->toolbarPanel();
    QCOMPARE(panel->objectName(), QString("SpeedPanel"));
    QAccessibleInterface* toolbar = QAccessible::queryAccessibleInterface(panel);
    QVERIFY(toolbar);
    QCOMPARE(toolbar->role(), QAccessible::ToolBar);
    QCOMPARE(toolbar->text(QAccessible::Name), QString("Toolbar"));
    // The tool buttons are its children, as in any toolbar.
    const QList<QToolButton*> buttons = panel->findChildren<QToolButton*>();
    // The buttons are searched for at any depth, so the equal counts fail if the toolbar reports
    // an extra child or leaves a button out.
    QCOMPARE(toolbar->childCount(), buttons.size());
    for (int i = 0; i < toolbar->childCount(); ++i)
        QCOMPARE(toolbar->child(i)->role(), QAccessible::Button);
    // The same link seen from below: a reader that lands on a button must find the toolbar as its
    // parent.
    QCOMPARE(
        QAccessible::queryAccessibleInterface(f.main->button("SpeedButton1"))->parent()->role(),
        QAccessible::ToolBar);
}

// The spoken name puts the kind of link before the text on screen, so that it makes sense when
// heard without the box around it.
void TestAccessibility::aboutLinksAreLinks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("target");
    QTest::newRow("mail") << "Label1"
                          << "E-mail " + AboutBox::kEmail << AboutBox::kEmail
                          << "Click here to E-Mail me!" << AboutBox::mailLink();
    QTest::newRow("web") << "Label2"
                         << "Home page " + AboutBox::kWebAddress << AboutBox::kWebAddress
                         << "Click here to visit my homepage!" << AboutBox::webLink();
}

void TestAccessibility::aboutLinksAreLinks() {
    QFETCH(QString, name);
    QFETCH(QString, spoken);
    QFETCH(QString, shown);
    QFETCH(QString, hint);
    QFETCH(QString, target);
    MainFixture f({.aboutBox = true, .window = MainSetup::Shown});
    f.about->show();
    auto* label = f.about->findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), shown);
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(label);
    QVERIFY(link);
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->text(QAccessible::Name), spoken);
    QCOMPARE(link->text(QAccessible::Description), hint);
    QVERIFY(link->state().focusable);
    QVERIFY(link->state().linked);
    QCOMPARE(link->parent()->object(), label->parentWidget());

    QAccessibleActionInterface* actions = link->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
             QStringList{"Space"});
    // Pressed through the interface, not with the mouse, as a screen reader would do it. The fake
    // records the target, and comparing the whole list also catches a link opened twice.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(f.fakes.links.links, QStringList{target});
    QVERIFY(f.about->isVisible()); // a link leaves the box open
}

// Supplies main() with a QApplication. The moc file has to be included below because the Q_OBJECT
// class is declared in this source file, not in a header.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
