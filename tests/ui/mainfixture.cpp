/*
 * Builds a main window on the fakes inside a temporary current directory and takes it down again.
 * The ini file and the file faults must be in place before the window is constructed, while the
 * dialogs need the finished window and so come after it. Tests then drive the window through its
 * commands, using settle() or idle() to let queued work run.
 */
#include "mainfixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace larnowe::test {

MainFixture::MainFixture(const MainSetup& setup) {
    QDir::setCurrent(dir.path());
    if (!setup.ini.isNull())
        writeBytes(kIni, setup.ini);
    if (setup.files)
        setup.files(fakes.files);
    setApplicationTitle(QStringLiteral("Larnowe  Ver 0.1b"));
    main = std::make_unique<MainWindow>(fakes.services(), toolTips);
    if (setup.toolTips)
        toolTips.install();
    if (setup.aboutBox) {
        about = std::make_unique<AboutBox>(fakes.links, main.get());
        main->setAboutBox(about.get());
    }
    if (setup.optionsDialog) {
        options = std::make_unique<OptionsDialog>(*main, main->printSettings(), fakes.files,
                                                  fakes.messages, main.get());
        main->setOptionsDialog(options.get());
    }
    if (setup.window != MainSetup::Hidden)
        main->show();
    if (setup.window == MainSetup::Active)
        main->activateWindow();
}

MainFixture::~MainFixture() {
    // The dialogs were made with the main window, so they go before it. The old current directory
    // is restored before the dir member removes the temporary one.
    options.reset();
    about.reset();
    main.reset();
    QDir::setCurrent(previousDir);
}

RecipeWindow* MainFixture::newWindow() {
    main->newRecipe();
    return main->recipes().activeWindow();
}

RecipeWindow* MainFixture::open(const QString& path) {
    fakes.fileDialogs.openAnswers << path;
    main->openRecipe();
    return main->recipes().activeWindow();
}

int MainFixture::windowsAfterSettle() {
    settle();
    return main->recipes().count();
}

void MainFixture::idle() {
    QEventLoop loop;
    // The short delay leaves the loop with nothing to do for a while, so it really waits instead
    // of quitting at once.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
}

void MainFixture::settle() {
    // processEvents() alone does not carry out deletions queued with deleteLater(), so they are
    // sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace larnowe::test
