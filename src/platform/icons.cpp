#include "platform/icons.h"

#include "platform/embeddedicons.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>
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

// The message boxes' signs: a disc shaded from top to bottom within a darker
// rim, and a white glyph on it.
struct Sign final {
    const char* top;
    const char* bottom;
    const char* rim;
    const char* glyph;
};

constexpr Sign kStopSign{
    "#ef2929", "#a40000", "#820000",
    R"svg(<path d="M10.5 10.5 21.5 21.5M21.5 10.5 10.5 21.5" stroke="#fff" stroke-width="3.6" stroke-linecap="round"/>)svg"};

constexpr Sign kQuestionSign{
    "#729fcf", "#204a87", "#183a6b",
    R"svg(<path d="M11.6 12.4A4.5 4.5 0 1 1 18.2 16.4C16.8 17.2 16 18 16 19.6V20.6" fill="none" stroke="#fff" stroke-width="3.2" stroke-linecap="round"/>
  <circle cx="16" cy="25" r="2" fill="#fff"/>)svg"};

QByteArray svgOf(const Sign& sign) {
    return QStringLiteral(
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
  <defs>
    <linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="%1"/>
      <stop offset="1" stop-color="%2"/>
    </linearGradient>
  </defs>
  <circle cx="16" cy="16" r="14.5" fill="url(#g)" stroke="%3" stroke-width="1"/>
  %4
</svg>)svg")
        .arg(QLatin1String(sign.top), QLatin1String(sign.bottom), QLatin1String(sign.rim),
             QLatin1String(sign.glyph))
        .toLatin1();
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

QPixmap messageIcon(QStyle::StandardPixmap which, int extent, qreal devicePixelRatio,
                    const QWidget* widget) {
    const Sign* sign = which == QStyle::SP_MessageBoxCritical   ? &kStopSign
                       : which == QStyle::SP_MessageBoxQuestion ? &kQuestionSign
                                                                : nullptr;
    if (sign) {
        QByteArray bytes = svgOf(*sign);
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "svg");
        const int side = qRound(extent * devicePixelRatio);
        reader.setScaledSize(QSize(side, side));
        QImage image = reader.read();
        if (!image.isNull()) {
            image.setDevicePixelRatio(devicePixelRatio);
            return QPixmap::fromImage(std::move(image));
        }
    }
    return widget->style()
        ->standardIcon(which, nullptr, widget)
        .pixmap(QSize(extent, extent), devicePixelRatio);
}

} // namespace larnowe
