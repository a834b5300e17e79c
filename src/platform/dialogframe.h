#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace larnowe {

// The program's fixed-size dialogs: a close button only, no resizing, laid
// out for the 11-pixel face the designed geometry was measured in.
void makeFixedDialog(QDialog* dialog, const char* objectName, const QString& title, int width,
                     int height);

// Places a window in the middle of its screen; call once it is shown.
void centreOnScreen(QWidget* window);

} // namespace larnowe
