#pragma once

#include <QIcon>

namespace larnowe {

// A freedesktop theme icon, or our bundled one where the theme has none.
QIcon toolIcon(const char* themeName);
QIcon appIcon();

} // namespace larnowe
