#pragma once

// A main window wired to the fakes, made in a scratch current directory so
// larn.ini and recipe files never touch the source tree.

#include "fakes.h"
#include "platform/apptitle.h"
#include "platform/tooltips.h"
#include "shell/mainform.h"
#include "shell/recipewindowlist.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace larnowe::test {

struct MainFixture {
    QTemporaryDir dir;
    QString previousDir = QDir::currentPath();
    FakePlatform fakes;
    ToolTips toolTips;
    std::unique_ptr<TMainForm> main;

    MainFixture() {
        QDir::setCurrent(dir.path());
        setApplicationTitle(QStringLiteral("Larnowe  Ver 0.1b"));
        main = std::make_unique<TMainForm>(fakes.services(), toolTips);
    }
    ~MainFixture() {
        main.reset();
        QDir::setCurrent(previousDir);
    }
    // Runs the event loop until it has waited for events once, as it does
    // whenever the user pauses: the idle-time hint refresh runs then.
    static void idle() {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Lets pending deletes of closed windows run.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

} // namespace larnowe::test
