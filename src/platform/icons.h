#pragma once

#include <QIcon>
#include <QPixmap>
#include <QStyle>

namespace larnowe {

// Our bundled glyph for a freedesktop icon name: compiled-in pixels, no look-up.
QIcon bundledIcon(const char* themeName);
// The desktop theme's icon of that name, or our bundled one where the theme
// has none. Looking it up reads the theme's folders: not for the start-up path.
QIcon themedIcon(const char* themeName);
QIcon appIcon();
// A message box's stop or question sign, extent device-independent pixels
// square, drawn from our SVG at the device pixel ratio so it is sharp at any
// scale; the style's own where Qt's SVG image reader is not installed.
QPixmap messageIcon(QStyle::StandardPixmap which, int extent, qreal devicePixelRatio,
                    const QWidget* widget);

} // namespace larnowe
