/*
 * Checks what the main window, options dialog and about box report through Qt's accessibility
 * interfaces. Each test builds its own MainFixture with just the dialogs it needs, shows them, and
 * queries the interface of a widget. One test sweeps all controls for missing names; the others
 * look closely at the toolbar and at the two links of the about box, whose targets end up in the
 * fake link opener.
 */
#include "mainfixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace larnowe;
using namespace larnowe::test;

namespace {

// Every control a user can operate must tell a screen reader what it is.
QStringList unnamedControls(QWidget* root) {
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // A line edit inside a combo box or spin box is part of that control, so the outer control
        // is checked in its place.
        const bool control =
            qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parent()) &&
             !qobject_cast<QAbstractSpinBox*>(w->parent()));
        // Names beginning with qt_ belong to widgets that Qt creates inside its own controls.
        if (!control || w->objectName().startsWith("qt_"))
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        // A name of blanks only counts as missing. The object and class names are returned so that
        // a failed comparison shows which control is at fault.
        if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
            out << w->objectName() + " (" + w->metaObject()->className() + ")";
    }
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the test of the same name.
class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void everyControlHasAName();
    void toolbarIsAToolbar();
    void aboutLinksAreLinks_data();
    void aboutLinksAreLinks();
};

void TestAccessibility::everyControlHasAName() {
    MainFixture f({.optionsDialog = true, .aboutBox = true, .window = MainSetup::Shown});
    // An open recipe window brings its own fields and buttons into the sweep.
    f.main->newRecipe();
    QCOMPARE(unnamedControls(f.main.get()), QStringList());

    f.options->show();
    QCOMPARE(unnamedControls(f.options.get()), QStringList());
    // On Linux a combo box's name is its text; its label comes as a relation.
    bool labelled = false;
    // Each relation pairs another interface with the kind of relation; one label reading "Color:"
    // is enough.
    for (const auto& [other, relation] :
         QAccessible::queryAccessibleInterface(f.options->colorList())
             ->relations(QAccessible::Label))
        labelled = labelled || other->text(QAccessible::Name) == "Color:";
    QVERIFY(labelled);
    f.options->hide();

    f.about->show();
    QCOMPARE(unnamedControls(f.about.get()), QStringList());
}

void TestAccessibility::toolbarIsAToolbar() {
    MainFixture f({.window = MainSetup::Shown});
    QWidget* panel = f.main->toolbarPanel();
    QCOMPARE(panel->objectName(), QString("SpeedPanel"));
    QAccessibleInterface* toolbar = QAccessible::queryAccessibleInterface(panel);
    // QVERIFY leaves the test on failure, so the lines below never use a null interface.
    QVERIFY(toolbar);
    QCOMPARE(toolbar->role(), QAccessible::ToolBar);
    QCOMPARE(toolbar->text(QAccessible::Name), QString("Toolbar"));
    // The tool buttons are its children, as in any toolbar.
    const QList<QToolButton*> buttons = panel->findChildren<QToolButton*>();
    // Equal counts mean that the toolbar exposes nothing besides its buttons; the loop then checks
    // the role of each child.
    QCOMPARE(toolbar->childCount(), buttons.size());
    for (int i = 0; i < toolbar->childCount(); ++i)
        QCOMPARE(toolbar->child(i)->role(), QAccessible::Button);
    // The same link followed upwards: a screen reader starting at a button must also find the
    // toolbar.
    QCOMPARE(
        QAccessible::queryAccessibleInterface(f.main->button("SpeedButton1"))->parent()->role(),
        QAccessible::ToolBar);
}

void TestAccessibility::aboutLinksAreLinks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("target");
    // The spoken name differs from the visible text: it puts the kind of link before the address.
    // The hint is expected as the accessible description.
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
    // The link must hang under the widget that holds the label, or moving up from it would lead
    // elsewhere.
    QCOMPARE(link->parent()->object(), label->parentWidget());

    QAccessibleActionInterface* actions = link->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
             QStringList{"Space"});
    // Pressing through the accessibility interface must reach the same opener as the program's own
    // links; the fake only records the target, so exactly one entry is expected.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(f.fakes.links.links, QStringList{target});
    QVERIFY(f.about->isVisible()); // a link leaves the box open
}

// Supplies main() with a QApplication; the moc file is included below because the Q_OBJECT class
// is declared in this source file.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
