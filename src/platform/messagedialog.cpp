/*
 * Builds and runs modal message boxes whose button order and Esc handling do not depend on the
 * style. The constructor lays out icon, text and the requested buttons; a click, Esc or the close
 * button then goes through press(), which stores the answer and ends the dialog. The answer is
 * read with pressed() once exec() returns, since the dialog's result code tells only whether some
 * button was chosen.
 */
#include "platform/messagedialog.h"

#include "core/errortext.h"
#include "platform/apptitle.h"
#include "platform/dialogframe.h"
#include "platform/icons.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace larnowe {

namespace {

// The text is the source string for tr(); an ampersand marks the letter after it as the button's
// shortcut.
struct ButtonRow {
    MessageBoxes::Button id;
    const char* text;
};

// The fixed left-to-right order.
constexpr ButtonRow kOrder[] = {{MessageBoxes::Yes, "&Yes"},
                                {MessageBoxes::No, "&No"},
                                {MessageBoxes::Ok, "OK"},
                                {MessageBoxes::Abort, "&Abort"},
                                {MessageBoxes::Retry, "&Retry"}};

// Holds each button's id on the widget, so button() finds it without relying on its text.
const char* kButtonProperty = "larnoweButton";

// The style's gap between two push buttons, as Qt's own button boxes have it.
int buttonSpacing(QWidget* dialog) {
    const QStyle* style = dialog->style();
    const int spacing = style->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, dialog);
    // A style may answer with a negative value when its spacing depends on the kinds of controls;
    // the gap for two push buttons is asked for then.
    return spacing >= 0
               ? spacing
               : style->combinedLayoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                              Qt::Horizontal, nullptr, dialog);
}

} // namespace

MessageDialog::MessageDialog(const QString& title, QStyle::StandardPixmap icon, const QString& text,
                             MessageBoxes::Buttons buttons, QWidget* parent)
    : QDialog(parent), m_buttons(buttons) {
    setObjectName("MessageDialog");
    setWindowTitle(title);
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* grid = new QGridLayout(this);
    // The dialog keeps to the layout's size hint and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setHorizontalSpacing(16);

    auto* iconLabel = new QLabel(this);
    iconLabel->setObjectName("icon");
    const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    iconLabel->setPixmap(messageIcon(icon, extent, devicePixelRatioF(), this));
    iconLabel->setAlignment(Qt::AlignTop);
    grid->addWidget(iconLabel, 0, 0);

    auto* label = new QLabel(text, this);
    label->setObjectName("text");
    // Markup characters in the text show as typed; by default QLabel would guess whether it is
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Wrap at half the screen's width; short texts keep their natural width.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int maxWidth = screen ? screen->availableGeometry().width() / 2 : 640;
    const int natural = label->fontMetrics().horizontalAdvance(text) + 8;
    // On a screen with 1920 pixels available the limit is 960: a text 300 wide gets 300, one 1500
    // wide gets 960 and wraps.
    label->setFixedWidth(std::min(natural, maxWidth));
    label->setAccessibleName(text);
    grid->addWidget(label, 0, 1);

    auto* row = new QHBoxLayout;
    // Nested in a grid whose two spacings differ, the row would inherit no
    // gap at all.
    row->setSpacing(buttonSpacing(this));
    row->addStretch();
    QPushButton* first = nullptr;
    for (const ButtonRow& entry : kOrder) {
        // EscapeCloses matches no row here, so it adds no button and matters only to Esc.
        if (!(buttons & entry.id))
            continue;
        auto* b = new QPushButton(tr(entry.text), this);
        b->setProperty(kButtonProperty, static_cast<unsigned>(entry.id));
        // Made from the untranslated text: "&Yes" gives the name Yes, whatever tr() returns.
        b->setObjectName(QString::fromLatin1(entry.text).remove(u'&'));
        connect(b, &QPushButton::clicked, this, [this, id = entry.id] { press(id); });
        row->addWidget(b);
        if (!first)
            first = b;
    }
    row->addStretch();
    grid->addLayout(row, 1, 0, 1, 2);

    // The leftmost button takes Enter: for Yes and No that is Yes.
    if (first) {
        first->setDefault(true);
        first->setFocus();
    }
}

QPushButton* MessageDialog::button(MessageBoxes::Button b) const {
    for (auto* pb : findChildren<QPushButton*>())
        if (pb->property(kButtonProperty).toUInt() == b)
            return pb;
    return nullptr;
}

// The answer and m_closing are set before done(), so a reject() that comes later cannot replace
// the answer with None.
void MessageDialog::press(MessageBoxes::Button b) {
    m_pressed = b;
    m_closing = true;
    done(b == MessageBoxes::None ? QDialog::Rejected : QDialog::Accepted);
}

// EscapeCloses is tested first and so wins over No: Yes, No and EscapeCloses give None, Yes and No
// alone give No. OK is pressed only when it is the sole flag. Esc is accepted even when it does
// nothing, which keeps it from QDialog's own handling.
void MessageDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_buttons & MessageBoxes::EscapeCloses)
            press(MessageBoxes::None);
        else if (m_buttons & MessageBoxes::No)
            press(MessageBoxes::No);
        else if (m_buttons == MessageBoxes::Ok)
            press(MessageBoxes::Ok);
        // Abort/Retry: Esc does nothing.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Does not call the base version: press() ends the dialog through done().
void MessageDialog::reject() {
    // Reached by the title bar's close button (Esc is handled above): it
    // counts as no button at all.
    if (!m_closing)
        press(MessageBoxes::None);
}

// QDialog may position the dialog in its own handler, so the centring has to follow it.
void MessageDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreOnScreen(this);
}

// The kind sets only title and icon; the buttons are the caller's choice. Blocks until the box is
// closed.
MessageBoxes::Button QtMessageBoxes::ask(Kind kind, const QString& text, Buttons buttons) {
    const bool confirm = kind == Kind::Confirm;
    MessageDialog box(confirm ? QStringLiteral("Confirm") : QStringLiteral("Error"),
                      confirm ? QStyle::SP_MessageBoxQuestion : QStyle::SP_MessageBoxCritical, text,
                      buttons, QApplication::activeWindow());
    box.exec();
    return box.pressed();
}

// With OK as the sole flag, Esc closes this box too, and there is no answer to return.
void QtMessageBoxes::generalError(const QString& text) {
    const std::string stopped = withFullStop(text.toStdString());
    MessageDialog box(applicationTitle(), QStyle::SP_MessageBoxCritical,
                      QString::fromStdString(stopped), Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace larnowe
