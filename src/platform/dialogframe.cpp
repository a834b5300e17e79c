/*
 * Gives dialogs their fixed frame, font and size, and centres windows in the screen area left free
 * by panels.
 */
#include "platform/dialogframe.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace larnowe {

void makeFixedDialog(QDialog* dialog, const char* objectName, const QString& title, int width,
                     int height) {
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    // CustomizeWindowHint turns off the default title bar buttons, so only those named here are
    // asked for.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont f = dialog->font();
    f.setPixelSize(11);
    dialog->setFont(f);
    dialog->setFixedSize(width, height);
}

void centreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // move() places the frame's corner, so the frame is what gets centred, title bar included.
    QRect r = window->frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    window->move(r.topLeft());
}

} // namespace larnowe
