#pragma once

#include <QString>

namespace larnowe {

// The application title, shown in the general error box. Not Qt's
// applicationDisplayName, which the window system would append to every
// window title.
void setApplicationTitle(const QString& title);
QString applicationTitle();

} // namespace larnowe
