#include "about/aboutbox.h"
#include "core/version.h"
#include "platform/apptitle.h"
#include "platform/qtplatform.h"
#include "platform/tooltips.h"
#include "preferences/optionsdialog.h"
#include "printing/qtprintservice.h"
#include "shell/mainform.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv); // the command line is not read
    QApplication::setApplicationName(QStringLiteral("larnowe"));
    QApplication::setApplicationVersion(QString::fromLatin1(larnowe::kVersionNumber));
    QApplication::setDesktopFileName(QStringLiteral("org.example.Larnowe"));
    larnowe::setApplicationTitle(QString::fromLatin1(larnowe::kApplicationTitle));

    larnowe::ToolTips toolTips;
    toolTips.install();
    larnowe::QtPrintService printService;
    larnowe::QtPlatform platform(printService);
    const larnowe::Platform& services = platform.services();

    larnowe::TMainForm mainForm(services, toolTips);
    larnowe::TAboutBox aboutBox(*services.shell, &mainForm);
    larnowe::TOptionsDialog optionsDialog(mainForm, mainForm.printSettings(), *services.files,
                                          *services.messages, &mainForm);
    mainForm.setAboutBox(&aboutBox);
    mainForm.setOptionsDialog(&optionsDialog);

    mainForm.showMaximized();
    mainForm.activateWindow();
    return app.exec();
}
