#include "platform/qtfiledialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace larnowe {

namespace {

// "*.*" stands for every file in these filter lists, but Qt matches it only
// against names that hold a dot; a file without an extension would hide.
bool meansEveryFile(const QString& filter) {
    return filter.endsWith(QLatin1String("(*.*)"));
}

void matchEveryFileFor(QFileDialog& dialog, const QString& filter) {
    if (!meansEveryFile(filter))
        return;
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        model->setNameFilters({QStringLiteral("*")});
}

// A file name cannot hold a slash; a recipe name may ("1/2 cake").
QString asFileName(QString name) {
    for (QChar& c : name)
        if (c == u'/' || c.unicode() < 0x20)
            c = u'_';
    return name;
}

// Qt's save dialog takes a name in a folder that does not exist; the write
// would then fail after the dialog is gone (at Exit, with the recipe lost).
// Here the dialog says so and stays open, as with a name that must exist.
class FolderCheckingDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QString chosen = selectedFiles().value(0);
        if (acceptMode() == AcceptSave && !chosen.isEmpty() &&
            !QFileInfo(chosen).absoluteDir().exists()) {
            QMessageBox::warning(this, windowTitle(),
                                 tr("%1\nThe folder does not exist.\nPlease check the name.")
                                     .arg(QDir::toNativeSeparators(chosen)));
            return;
        }
        QFileDialog::accept();
    }
};

QString run(const FileDialogs::Request& request, QFileDialog::AcceptMode mode) {
    const QPointer<QWidget> owner = QApplication::activeWindow();
    FolderCheckingDialog dialog(owner, request.title, request.initialDir);
    dialog.setObjectName(mode == QFileDialog::AcceptOpen ? QStringLiteral("OpenDialog")
                                                         : QStringLiteral("SaveDialog1"));
    // Qt's own widget dialog on every desktop, so the options below hold everywhere.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.setNameFilters(request.filters);
    if (!request.filters.isEmpty())
        dialog.selectNameFilter(request.filters.first());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { matchEveryFileFor(dialog, filter); });
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setDirectory(request.initialDir);

    if (!request.proposed.isEmpty()) {
        if (mode == QFileDialog::AcceptSave) {
            dialog.selectFile(asFileName(request.proposed));
        } else {
            const QFileInfo last(request.proposed);
            if (last.absolutePath() == QDir(request.initialDir).absolutePath()) {
                dialog.selectFile(last.fileName());
            } else if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                // Show the full path without leaving the initial folder.
                edit->setText(request.proposed);
            }
        }
    }

    // Without a window manager a window never becomes active by itself, and
    // the keyboard does not return to the owner when the dialog goes.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.activateWindow(); });
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (owner)
        owner->activateWindow();
    return accepted ? dialog.selectedFiles().value(0) : QString();
}

} // namespace

QString QtFileDialogs::openFile(const Request& request) {
    return run(request, QFileDialog::AcceptOpen);
}

QString QtFileDialogs::saveFile(const Request& request) {
    return run(request, QFileDialog::AcceptSave);
}

} // namespace larnowe
