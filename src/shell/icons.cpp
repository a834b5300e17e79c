#include "shell/icons.h"

// The icons live in a static library; its resources must be registered by hand.
static void initIconResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(larnowe);
        return true;
    }();
    (void)done;
}

namespace larnowe {

QIcon toolIcon(const char* themeName) {
    initIconResources();
    const QString name = QString::fromLatin1(themeName);
    // Bundled glyphs are pre-rendered from resources/icons/*.svg: parsing a
    // dozen SVGs at start-up costs more than the rest of the toolbar.
    QIcon bundled;
    for (int size : {16, 32})
        bundled.addFile(QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size), QSize(size, size));
    return QIcon::fromTheme(name, bundled);
}

QIcon appIcon() {
    initIconResources();
    // Every window carries it; parse the SVG once. Deliberately never freed:
    // it must outlive the last window, which may go after QApplication.
    static const QIcon* icon = new QIcon(QStringLiteral(":/icons/larnowe.svg"));
    return *icon;
}

} // namespace larnowe
