#include "mainfixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace larnowe;
using namespace larnowe::test;

namespace {

// Every control a user can operate must tell a screen reader what it is.
QStringList unnamedControls(QWidget* root) {
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const bool control =
            qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parent()) &&
             !qobject_cast<QAbstractSpinBox*>(w->parent()));
        if (!control || w->objectName().startsWith("qt_"))
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
            out << w->objectName() + " (" + w->metaObject()->className() + ")";
    }
    return out;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void everyControlHasAName();
};

void TestAccessibility::everyControlHasAName() {
    MainFixture f({.optionsDialog = true, .aboutBox = true, .window = MainSetup::Shown});
    f.main->FileNewItemClick();
    QCOMPARE(unnamedControls(f.main.get()), QStringList());

    f.options->show();
    QCOMPARE(unnamedControls(f.options.get()), QStringList());
    // On Linux a combo box's name is its text; its label comes as a relation.
    bool labelled = false;
    for (const auto& [other, relation] :
         QAccessible::queryAccessibleInterface(f.options->ComboBox2)->relations(QAccessible::Label))
        labelled = labelled || other->text(QAccessible::Name) == "Color:";
    QVERIFY(labelled);
    f.options->hide();

    f.about->show();
    QCOMPARE(unnamedControls(f.about.get()), QStringList());
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
