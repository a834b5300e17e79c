// The real open and save dialogs, answered from a timer that looks at the
// active modal widget.

#include "fakes.h"
#include "modalscript.h"
#include "platform/qtfiledialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace larnowe;
using namespace larnowe::test;

namespace {

// Finds the edit by the object name used in Qt's own file dialog, and returns null if the dialog
// has no such child.
QLineEdit* nameEdit(QWidget* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Enter is pressed after the step returns: a box it brings up runs a nested
// loop, and the script's timer does not fire again inside its own timeout.
void enterName(QWidget* dialog, const QString& name) {
    QLineEdit* edit = nameEdit(dialog);
    edit->setText(name);
    // The edit is the timer's context object, so the key press is dropped if the dialog is
    // destroyed first.
    QTimer::singleShot(0, edit, [edit] { QTest::keyClick(edit, Qt::Key_Return); });
}

// The filter texts are compared exactly in the tests: this one says "All files" and the save
// request "All Files". The two closing flags are also the reverse of those in the save request.
FileDialogs::Request openRequest(const QString& dir, const QString& proposed) {
    return {"Open File", {"Text Files (*.txt)", "All files (*.*)"}, "txt", dir, proposed, true,
            false};
}

FileDialogs::Request saveRequest(const QString& dir, const QString& proposed) {
    return {"Save File As...",
            {"Text Files (*.txt)", "All Files (*.*)"},
            "txt",
            dir,
            proposed,
            false,
            true};
}

} // namespace

class TestQtFileDialogs : public QObject {
    Q_OBJECT
private slots:
    // If this fails, Qt Test skips the other tests, which all need the folder.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void openDialog();
    void openProposesALastPathElsewhereWithoutMoving();
    void everyFileFilterShowsNamesWithoutDot();
    void saveDialogProposesNameAndAddsSuffix();
    void saveDialogAsksBeforeReplacing();
    void saveDialogRefusesAMissingFolder();

private:
    // Shared by all tests and removed with the test object. Each test uses file names of its own,
    // so files left by one do not affect another.
    QTemporaryDir m_dir;
};

void TestQtFileDialogs::openDialog() {
    // The file must exist, because the dialog accepts existing files only.
    writeBytes(m_dir.filePath("r.txt"), "x");
    ModalScript script;
    script.add<QFileDialog>([this](QFileDialog* d) {
        QCOMPARE(d->windowTitle(), QString("Open File"));
        QCOMPARE(d->nameFilters(), QStringList({"Text Files (*.txt)", "All files (*.*)"}));
        QCOMPARE(d->selectedNameFilter(), QString("Text Files (*.txt)"));
        QCOMPARE(d->defaultSuffix(), QString("txt"));
        QCOMPARE(d->directory().absolutePath(), m_dir.path());
        QCOMPARE(d->fileMode(), QFileDialog::ExistingFile);
        QCOMPARE(d->acceptMode(), QFileDialog::AcceptOpen);
        // A proposed path inside the shown folder is reduced to its bare name.
        QCOMPARE(nameEdit(d)->text(), QString("r.txt"));
        // Only "r" is entered; the default suffix turns it into r.txt.
        enterName(d, "r");
    });
    QtFileDialogs dialogs;
    QCOMPARE(dialogs.openFile(openRequest(m_dir.path(), m_dir.filePath("r.txt"))),
             m_dir.filePath("r.txt"));
    QVERIFY(script.done());
}

void TestQtFileDialogs::openProposesALastPathElsewhereWithoutMoving() {
    ModalScript script;
    script.add<QFileDialog>([this](QFileDialog* d) {
        QCOMPARE(d->directory().absolutePath(), m_dir.path());
        // A path in another folder is shown in full, while the dialog stays in the requested one.
        QCOMPARE(nameEdit(d)->text(), QString("/elsewhere/last.txt"));
        d->reject();
    });
    QtFileDialogs dialogs;
    // A rejected dialog returns an empty string.
    QCOMPARE(dialogs.openFile(openRequest(m_dir.path(), "/elsewhere/last.txt")), QString());
    QVERIFY(script.done());
}

void TestQtFileDialogs::everyFileFilterShowsNamesWithoutDot() {
    writeBytes(m_dir.filePath("noext"), "x");
    ModalScript script;
    script.add<QFileDialog>([](QFileDialog* d) {
        auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* model = d->findChild<QFileSystemModel*>();
        QVERIFY(combo && model);
        QCOMPARE(model->nameFilters(), QStringList{"*.txt"});
        combo->setFocus();
        // The filter is changed with a key press, so the combo box reacts as it does to a user's
        // choice.
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(d->selectedNameFilter(), QString("All files (*.*)"));
        // The pattern *.* matches only names that contain a dot, so the request's second filter
        // has to reach the model as *.
        QCOMPARE(model->nameFilters(), QStringList{"*"});
        d->reject();
    });
    QtFileDialogs dialogs;
    dialogs.openFile(openRequest(m_dir.path(), QString()));
    QVERIFY(script.done());
}

void TestQtFileDialogs::saveDialogProposesNameAndAddsSuffix() {
    ModalScript script;
    script.add<QFileDialog>([](QFileDialog* d) {
        QCOMPARE(d->windowTitle(), QString("Save File As..."));
        QCOMPARE(d->nameFilters(), QStringList({"Text Files (*.txt)", "All Files (*.*)"}));
        QCOMPARE(d->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(!d->testOption(QFileDialog::DontConfirmOverwrite));
        // A slash cannot be part of a file name.
        QCOMPARE(nameEdit(d)->text(), QString("1_2 Pie"));
        enterName(d, nameEdit(d)->text());
    });
    QtFileDialogs dialogs;
    // The slash became an underscore in the proposal, and the suffix is added on accepting because
    // the name has none.
    QCOMPARE(dialogs.saveFile(saveRequest(m_dir.path(), "1/2 Pie")), m_dir.filePath("1_2 Pie.txt"));
    QVERIFY(script.done());
}

void TestQtFileDialogs::saveDialogAsksBeforeReplacing() {
    writeBytes(m_dir.filePath("pie.txt"), "old");
    ModalScript script;
    // "pie" has to gain its suffix before the check for an existing file, or the question about
    // pie.txt would not come up. The question runs its own event loop inside the Enter key press,
    // which is why enterName() delays that key.
    script.add<QFileDialog>([](QFileDialog* d) { enterName(d, "pie"); });
    bool asked = false;
    script.add<QMessageBox>([&asked](QMessageBox* box) {
        asked = true;
        box->button(QMessageBox::Yes)->click();
    });
    QtFileDialogs dialogs;
    QCOMPARE(dialogs.saveFile(saveRequest(m_dir.path(), "Pie")), m_dir.filePath("pie.txt"));
    QVERIFY(asked);
}

void TestQtFileDialogs::saveDialogRefusesAMissingFolder() {
    ModalScript script;
    // The script's steps run in order: a name in a missing folder, the warning, then the same
    // dialog again with another name.
    script.add<QFileDialog>([](QFileDialog* d) { enterName(d, "nodir/pie"); });
    bool warned = false;
    script.add<QMessageBox>([&warned](QMessageBox* box) {
        warned = true;
        box->button(QMessageBox::Ok)->click();
    });
    // Still open after the warning: a name in an existing folder is taken.
    script.add<QFileDialog>([](QFileDialog* d) { enterName(d, "tart"); });
    QtFileDialogs dialogs;
    // The lower-case name shows that the result is what was entered and not the proposed "Tart".
    QCOMPARE(dialogs.saveFile(saveRequest(m_dir.path(), "Tart")), m_dir.filePath("tart.txt"));
    QVERIFY(warned);
    QVERIFY(script.done());
}

QTEST_MAIN(TestQtFileDialogs)
#include "tst_qtfiledialogs.moc"
