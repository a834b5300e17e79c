#include "platform/icons.h"

#include "platform/embeddedicons.h"

#include <QImage>
#include <QPixmap>
#include <cstring>

namespace larnowe {

namespace {

// The bundled glyph in each size there is of it. Compiled-in pixels: decoding
// image files at start-up (and probing the image plugins) would cost more
// than building the whole toolbar.
QIcon embedded(const QString& name) {
    QIcon icon;
    const QByteArray prefix = name.toLatin1() + '-';
    for (int i = 0; i < kEmbeddedIconCount; ++i) {
        const EmbeddedIcon& e = kEmbeddedIcons[i];
        if (std::strncmp(e.name, prefix.constData(), std::size_t(prefix.size())) != 0)
            continue;
        const QImage image(e.pixels, e.width, e.height, qsizetype(e.width) * 4,
                           QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

QIcon bundledIcon(const char* themeName) {
    return embedded(QString::fromLatin1(themeName));
}

QIcon themedIcon(const char* themeName) {
    const QString name = QString::fromLatin1(themeName);
    return QIcon::fromTheme(name, embedded(name));
}

QIcon appIcon() {
    // Every window carries it. Built once and deliberately never freed, so
    // it outlives the last window, which may go after QApplication.
    static const QIcon* icon = new QIcon(embedded(QStringLiteral("larnowe")));
    return *icon;
}

} // namespace larnowe
