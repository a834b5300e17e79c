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
    return QIcon::fromTheme(name, QIcon(QStringLiteral(":/icons/%1.svg").arg(name)));
}

QIcon appIcon() {
    initIconResources();
    return QIcon(QStringLiteral(":/icons/larnowe.svg"));
}

} // namespace larnowe
