#pragma once

#include <QIcon>

namespace larnowe {

// Our bundled glyph for a freedesktop icon name: compiled-in pixels, no look-up.
QIcon bundledIcon(const char* themeName);
// The desktop theme's icon of that name, or our bundled one where the theme
// has none. Looking it up reads the theme's folders: not for the start-up path.
QIcon themedIcon(const char* themeName);
QIcon appIcon();

} // namespace larnowe
