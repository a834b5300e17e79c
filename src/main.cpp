#include "about/aboutbox.h"
#include "platform/apptitle.h"
#include "platform/qtplatform.h"
#include "platform/tooltips.h"
#include "preferences/optionsdialog.h"
#include "shell/mainform.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv); // the command line is not read
    QApplication::setApplicationName(QStringLiteral("larnowe"));
    QApplication::setDesktopFileName(QStringLiteral("org.example.Larnowe"));
    larnowe::setApplicationTitle(QStringLiteral("Larnowe  Ver 0.1b"));

    larnowe::ToolTips toolTips;
    toolTips.install();
    larnowe::QtPlatform platform;

    larnowe::TMainForm mainForm(platform.services(), toolTips);
    larnowe::TAboutBox aboutBox(*platform.services().shell, &mainForm);
    larnowe::TOptionsDialog optionsDialog(mainForm, &mainForm);
    mainForm.setAboutBox(&aboutBox);
    mainForm.setOptionsDialog(&optionsDialog);

    mainForm.showMaximized();
    mainForm.activateWindow();
    return app.exec();
}
