/*
 * Passes a link to the desktop's handler, parsed strictly so a malformed target is not repaired.
 */
#include "platform/qtlinkopener.h"

#include <QDesktopServices>
#include <QUrl>

namespace larnowe {

void QtLinkOpener::openLink(const QString& target) {
    QDesktopServices::openUrl(QUrl(target, QUrl::StrictMode));
}

} // namespace larnowe
