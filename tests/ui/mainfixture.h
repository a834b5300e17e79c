#pragma once

// The main window on the fakes, made in a scratch current directory so
// larn.ini and recipe files never touch the source tree. What a test needs
// beyond that is asked for in its MainSetup.

#include "about/aboutbox.h"
#include "documents/recipedocument.h"
#include "fakes.h"
#include "platform/apptitle.h"
#include "platform/tooltips.h"
#include "preferences/optionsdialog.h"
#include "shell/mainwindow.h"
#include "shell/recipewindowlist.h"
#include "views/recipewindow.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace larnowe::test {

inline const QString kIni = QStringLiteral("larn.ini");

struct MainSetup {
    // The larn.ini the window reads at start-up; null: no file at all.
    QByteArray ini{};
    // Faults set up before start-up, so its own reads and writes meet them.
    std::function<void(FaultyFileSystem&)> files{};
    // The application-wide tool-tip switch installed, as start-up does.
    bool toolTips = false;
    // The options dialog and the about box, made and handed to the window as
    // start-up does.
    bool optionsDialog = false;
    bool aboutBox = false;
    // Hidden, shown, or shown and made the active window.
    enum Window { Hidden, Shown, Active } window = Hidden;
};

struct MainFixture {
    QTemporaryDir dir;
    QString previousDir = QDir::currentPath();
    FakePlatform fakes;
    ToolTips toolTips;
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<AboutBox> about;        // with MainSetup::aboutBox
    std::unique_ptr<OptionsDialog> options; // with MainSetup::optionsDialog

    explicit MainFixture(const MainSetup& setup = {});
    ~MainFixture();
    MainFixture(const MainFixture&) = delete;
    MainFixture& operator=(const MainFixture&) = delete;

    // File > New; the window it made.
    RecipeWindow* newWindow();
    // File > Open with `path` chosen in the dialog; the active window after it.
    RecipeWindow* open(const QString& path);
    // The recipe windows left once the closed ones are destroyed.
    int windowsAfterSettle();

    // Runs the event loop until it has waited for events once, as it does
    // whenever the user pauses: the idle-time hint refresh runs then.
    static void idle();
    // Lets pending deletes of closed windows run.
    static void settle();
};

} // namespace larnowe::test
