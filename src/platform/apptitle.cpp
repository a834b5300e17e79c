/*
 * Keeps the title as a dynamic property of the application object, which must exist before either
 * call.
 */
#include "platform/apptitle.h"

#include <QCoreApplication>
#include <QVariant>

namespace larnowe {

void setApplicationTitle(const QString& title) {
    QCoreApplication::instance()->setProperty("larnoweTitle", title);
}

QString applicationTitle() {
    return QCoreApplication::instance()->property("larnoweTitle").toString();
}

} // namespace larnowe
