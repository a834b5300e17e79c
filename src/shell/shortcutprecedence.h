#pragma once

#include <QObject>

class QWidget;

namespace larnowe {

// The recipe fields claim some keys for themselves (Ctrl+A selects all, Ctrl+Z
// undoes). The main window's shortcuts come first: such a key runs the menu
// command, which for the edit commands hands the request back to the field.
class ShortcutPrecedence final : public QObject {
    Q_OBJECT
public:
    explicit ShortcutPrecedence(QWidget* mainWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_main;
};

} // namespace larnowe
