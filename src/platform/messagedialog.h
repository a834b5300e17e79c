#pragma once

#include "platform/messages.h"

#include <QDialog>
#include <QStyle>

class QPushButton;

namespace larnowe {

// Our own message box: QMessageBox reorders buttons by the style's layout
// rules and maps Esc on its own, and both must be fixed here.
class MessageDialog final : public QDialog {
    Q_OBJECT
public:
    MessageDialog(const QString& title, QStyle::StandardPixmap icon, const QString& text,
                  MessageBoxes::Buttons buttons, QWidget* parent = nullptr);

    MessageBoxes::Button pressed() const { return m_pressed; }
    QPushButton* button(MessageBoxes::Button b) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void press(MessageBoxes::Button b);

    MessageBoxes::Buttons m_buttons;
    MessageBoxes::Button m_pressed = MessageBoxes::None;
    bool m_closing = false;
};

class QtMessageBoxes final : public MessageBoxes {
public:
    Button ask(Kind kind, const QString& text, Buttons buttons) override;
    void generalError(const QString& text) override;
};

} // namespace larnowe
