#include "about/aboutbox.h"

#include "core/version.h"
#include "platform/dialogframe.h"
#include "platform/icons.h"
#include "platform/linkopener.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace larnowe {

// These two are the text the links show; what gets opened is whatever mailLink() and webLink()
// return.
const QString AboutBox::kEmail = QStringLiteral("larnowe@example.org");
const QString AboutBox::kWebAddress = QStringLiteral("https://larnowe.example.org");

namespace {

// A screen reader hears a link it can press, not a label. The name, the
// description (its hint) and the focus are QAccessibleWidget's, as they are
// a label's.
class LinkAccessible final : public QAccessibleWidget {
public:
    explicit LinkAccessible(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    // Emits the link's own signal, so a press from a screen reader takes the same path as a mouse
    // click or Space.
    void doAction(const QString& action) override {
        if (action == pressAction())
            emit static_cast<LinkLabel*>(widget())->clicked();
        else
            QAccessibleWidget::doAction(action);
    }
    // Must name the key that LinkLabel::keyPressEvent handles, or a reader would announce one that
    // does nothing.
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction())
            return {QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

// Qt calls an installed factory for objects of other classes too. Returning null leaves those to
// the other factories, and the name test is what makes the cast below valid.
QAccessibleInterface* linkAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String(LinkLabel::staticMetaObject.className()))
        return nullptr;
    return new LinkAccessible(static_cast<LinkLabel*>(object));
}

} // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // The static initialiser installs the factory once, when the first link is constructed,
    // however many follow.
    static const bool linkRole = (QAccessible::installFactory(linkAccessible), true);
    Q_UNUSED(linkRole);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the link, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128)); // navy
    setPalette(p);
}

// Only a left release inside the label counts, so dragging off before letting go cancels the
// click. QLabel's handler still runs after the signal, so a slot must not delete the label
// directly.
void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // Show which link Space would open.
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // Has to follow initFrom, which sets the rectangle to the whole widget.
    option.rect = contentsRect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event); // Enter goes on to the default button
}

namespace {

// Places a label at its designed spot, widening it about its centre when the
// desktop's font needs more room than the designed width.
void place(QLabel* label, int x, int y, int w, int h) {
    // For example, a label at x 93, 78 wide, whose text needs 100 moves to x 82 and becomes 100
    // wide, so its centre stays at 132. Wrapped text keeps the designed size.
    const int natural = label->sizeHint().width();
    if (natural > w && !label->wordWrap()) {
        x -= (natural - w) / 2;
        w = natural;
    }
    label->setGeometry(x, y, w, std::max(h, label->wordWrap() ? h : label->sizeHint().height()));
}

} // namespace

AboutBox::AboutBox(LinkOpener& links, QWidget* parent) : QDialog(parent), m_links(links) {
    makeFixedDialog(this, "AboutBox", QStringLiteral("About Larnowe"), 298, 213);
    setWindowIcon(appIcon());
}

// The child named Panel1 doubles as the sign that the controls exist; under another name, each
// showing would build a second set. The base call comes last because it leads to showEvent, which
// looks for the OK button.
void AboutBox::setVisible(bool visible) {
    // Built at the first showing so start-up does not wait for its fonts.
    if (visible && !findChild<QFrame*>(QStringLiteral("Panel1")))
        buildControls();
    QDialog::setVisible(visible);
}

void AboutBox::buildControls() {
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(2);
    panel->setGeometry(8, 8, 281, 161);

    auto label = [](QLabel* l, const char* name, int x, int y, int w, int h) {
        l->setObjectName(name);
        // The panel is the labels' parent, so a designed 80, 16 becomes 72, 8 inside it.
        l->setAlignment(Qt::AlignCenter);
        // Designed in dialog coordinates; the panel starts at 8, 8.
        place(l, x - 8, y - 8, w, h);
        return l;
    };

    auto* product =
        label(new QLabel(QString::fromLatin1(kProductName), panel), "ProductName", 80, 16, 122, 13);
    QPalette black = product->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    product->setPalette(black);
    label(new QLabel(QString::fromLatin1(kVersionLine), panel), "Version", 101, 40, 78, 13);
    label(new QLabel(QStringLiteral("Copyright \u00A9 2026 the Larnowe developers"), panel),
          "Copyright", 60, 64, 162, 13);

    // A reader hears what kind of address a link is before the address.
    auto link = [this, &label, panel](const QString& address, const QString& tip,
                                      const QString& kind, const char* name, QRect designed,
                                      void (AboutBox::*open)()) {
        auto* l = new LinkLabel(address, panel);
        l->setStatusTip(tip);
        l->setToolTip(tip);
        l->setAccessibleName(kind + address);
        label(l, name, designed.x(), designed.y(), designed.width(), designed.height());
        connect(l, &LinkLabel::clicked, this, open);
    };
    link(kEmail, QStringLiteral("Click here to E-Mail me!"), QStringLiteral("E-mail "), "Label1",
         {81, 88, 118, 13}, &AboutBox::openMailLink);
    link(kWebAddress, QStringLiteral("Click here to visit my homepage!"),
         QStringLiteral("Home page "), "Label2", {77, 104, 127, 13}, &AboutBox::openWebLink);

    auto* comments =
        new QLabel(QStringLiteral("For everyone who writes their recipes down."), panel);
    // Set before the label is placed, since place() would otherwise widen it to fit on one line.
    comments->setWordWrap(true);
    label(comments, "Comments", 60, 128, 161, 26);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("OKButton");
    ok->setGeometry(111, 180, 75, 25);
    // Enter pressed on a focused link is passed on by LinkLabel and ends up here.
    ok->setDefault(true);
    ok->setStatusTip(QStringLiteral("Click here to continue"));
    ok->setToolTip(ok->statusTip());
    connect(ok, &QPushButton::clicked, this, &AboutBox::okClicked);
}

void AboutBox::openMailLink() {
    openLink(mailLink());
}
void AboutBox::openWebLink() {
    openLink(webLink());
}

void AboutBox::openLink(const QString& target) {
    m_links.openLink(target);
}

// Runs at each showing, so a box that was moved is centred again. The links come before OK in the
// tab order, so the focus is set explicitly to keep an early Space from opening one.
void AboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreOnScreen(this);
    if (auto* ok = findChild<QPushButton*>(QStringLiteral("OKButton")))
        ok->setFocus();
}

} // namespace larnowe
