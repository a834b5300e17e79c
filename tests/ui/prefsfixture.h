#pragma once

// A main window over a scratch current directory that may hold a larn.ini
// before the window reads it, with the file system's faults set up first.

#include "fakes.h"
#include "platform/apptitle.h"
#include "platform/tooltips.h"
#include "shell/mainform.h"
#include "shell/recipewindowlist.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace larnowe::test {

inline const QString kIni = QStringLiteral("larn.ini");

struct PrefsFixture {
    QTemporaryDir dir;
    QString previousDir = QDir::currentPath();
    FakePlatform fakes;
    ToolTips toolTips;
    std::unique_ptr<TMainForm> main;

    // A null `ini` means no file at all.
    explicit PrefsFixture(const QByteArray& ini = {},
                          const std::function<void(FaultyFileSystem&)>& setup = {}) {
        QDir::setCurrent(dir.path());
        if (!ini.isNull())
            writeBytes(kIni, ini);
        if (setup)
            setup(fakes.files);
        setApplicationTitle(QStringLiteral("Larnowe  Ver 0.1b"));
        main = std::make_unique<TMainForm>(fakes.services(), toolTips);
    }
    ~PrefsFixture() {
        main.reset();
        QDir::setCurrent(previousDir);
    }
};

} // namespace larnowe::test
