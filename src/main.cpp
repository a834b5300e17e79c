#include "about/aboutbox.h"
#include "core/version.h"
#include "core/windowsystem.h"
#include "documents/recipefile.h"
#include "documents/recoveryjournal.h"
#include "documents/recoveryprompt.h"
#include "platform/apptitle.h"
#include "platform/files.h"
#include "platform/qtplatform.h"
#include "platform/terminationsignals.h"
#include "platform/tooltips.h"
#include "preferences/optionsdialog.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QTimer>

#include <string_view>

namespace {

// Asks Qt for the program's choice of window system through QT_QPA_PLATFORM
// when the user named none, and gives the variable back as it was once Qt has
// chosen, so the programs started for links choose their own.
class WindowSystemChoice final {
public:
    WindowSystemChoice() {
        const QByteArray platform = qgetenv(kVariable);
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        const QByteArray session = qgetenv("XDG_SESSION_TYPE");
        const QByteArray x11 = qgetenv("DISPLAY");
        const std::string request =
            larnowe::platformRequest({view(platform), view(wayland), view(session), view(x11)});
        if (request.empty())
            return;
        m_wasSet = qEnvironmentVariableIsSet(kVariable);
        m_changed = qputenv(kVariable, QByteArray::fromStdString(request));
    }

    void restore() const {
        if (!m_changed)
            return;
        if (m_wasSet)
            qputenv(kVariable, QByteArray()); // set but empty, as the user had it
        else
            qunsetenv(kVariable);
    }

private:
    static constexpr const char* kVariable = "QT_QPA_PLATFORM";
    static std::string_view view(const QByteArray& bytes) {
        return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
    }

    bool m_wasSet = false;
    bool m_changed = false;
};

} // namespace

int main(int argc, char* argv[]) {
    const WindowSystemChoice windowSystem;
    QApplication app(argc, argv); // the command line is not read
    windowSystem.restore();
    QApplication::setApplicationName(QStringLiteral("larnowe"));
    QApplication::setApplicationVersion(QString::fromLatin1(larnowe::kVersionNumber));
    QApplication::setDesktopFileName(QStringLiteral("org.example.larnowe"));
    larnowe::setApplicationTitle(QString::fromLatin1(larnowe::kApplicationTitle));

    larnowe::ToolTips toolTips;
    toolTips.install();
    larnowe::QtPlatform platform;
    const larnowe::Platform& services = platform.services();
    // Before anything is read: larn.ini too may be what a kill cut off.
    const larnowe::InterruptedSaves interrupted = services.files->repairInterruptedSaves();

    larnowe::MainWindow mainWindow(services, toolTips);
    larnowe::AboutBox aboutBox(*services.links, &mainWindow);
    larnowe::OptionsDialog optionsDialog(mainWindow, mainWindow.printSettings(), *services.files,
                                         *services.messages, &mainWindow);
    mainWindow.setAboutBox(&aboutBox);
    mainWindow.setOptionsDialog(&optionsDialog);

    // A polite ending the program can see: what the journal does not hold
    // yet goes to disk, and the process ends without closing any window, so
    // no question is asked and every entry stays for the next start.
    larnowe::TerminationSignals endings;
    QObject::connect(&endings, &larnowe::TerminationSignals::received, &mainWindow,
                     [&mainWindow](int signal) {
                         if (larnowe::RecoveryJournal* journal = mainWindow.recoveryJournal())
                             journal->flush();
                         larnowe::TerminationSignals::endProcess(signal);
                     });

    mainWindow.showMaximized();
    mainWindow.activateWindow();
    // After the window is up: without a journal this is one folder look-up.
    // The files are whole again before the journal offers their edits back.
    QTimer::singleShot(0, &mainWindow, [&mainWindow, &services, &interrupted] {
        larnowe::reportInterruptedSaves(*services.messages, interrupted);
        if (larnowe::RecoveryJournal* journal = mainWindow.recoveryJournal())
            larnowe::offerRecovery(*journal, *services.messages);
    });
    return app.exec();
}
