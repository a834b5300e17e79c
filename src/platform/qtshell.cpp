/*
 * Opens links through the desktop's handler; strict parsing leaves malformed ones unrepaired.
 */
#include "platform/qtshell.h"

#include <QDesktopServices>
#include <QUrl>

namespace larnowe {

void QtShell::openLink(const QString& target) {
    QDesktopServices::openUrl(QUrl(target, QUrl::StrictMode));
}

} // namespace larnowe
