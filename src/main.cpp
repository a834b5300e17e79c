#include "about/aboutbox.h"
#include "core/version.h"
#include "documents/recipefile.h"
#include "documents/recoveryjournal.h"
#include "platform/apptitle.h"
#include "platform/files.h"
#include "platform/qtplatform.h"
#include "platform/terminationsignals.h"
#include "platform/tooltips.h"
#include "preferences/optionsdialog.h"
#include "shell/mainform.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv); // the command line is not read
    QApplication::setApplicationName(QStringLiteral("larnowe"));
    QApplication::setApplicationVersion(QString::fromLatin1(larnowe::kVersionNumber));
    QApplication::setDesktopFileName(QStringLiteral("org.example.Larnowe"));
    larnowe::setApplicationTitle(QString::fromLatin1(larnowe::kApplicationTitle));

    larnowe::ToolTips toolTips;
    toolTips.install();
    larnowe::QtPlatform platform;
    const larnowe::Platform& services = platform.services();
    // Before anything is read: larn.ini too may be what a kill cut off.
    const larnowe::InterruptedSaves interrupted = services.files->repairInterruptedSaves();

    larnowe::TMainForm mainForm(services, toolTips);
    larnowe::TAboutBox aboutBox(*services.shell, &mainForm);
    larnowe::TOptionsDialog optionsDialog(mainForm, mainForm.printSettings(), *services.files,
                                          *services.messages, &mainForm);
    mainForm.setAboutBox(&aboutBox);
    mainForm.setOptionsDialog(&optionsDialog);

    // A polite ending the program can see: what the journal does not hold
    // yet goes to disk, and the process ends without closing any window, so
    // no question is asked and every entry stays for the next start.
    larnowe::TerminationSignals endings;
    QObject::connect(&endings, &larnowe::TerminationSignals::received, &mainForm,
                     [&mainForm](int signal) {
                         if (larnowe::RecoveryJournal* journal = mainForm.recoveryJournal())
                             journal->flush();
                         larnowe::TerminationSignals::endProcess(signal);
                     });

    mainForm.showMaximized();
    mainForm.activateWindow();
    // After the window is up: without a journal this is one folder look-up.
    // The files are whole again before the journal offers their edits back.
    QTimer::singleShot(0, &mainForm, [&mainForm, &services, &interrupted] {
        larnowe::ReportInterruptedSaves(*services.messages, interrupted);
        if (larnowe::RecoveryJournal* journal = mainForm.recoveryJournal())
            journal->offerRecovery();
    });
    return app.exec();
}
