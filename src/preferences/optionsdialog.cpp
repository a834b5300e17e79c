#include "preferences/optionsdialog.h"

#include "core/fontlist.h"
#include "core/printsettings.h"
#include "platform/dialogframe.h"
#include "platform/icons.h"
#include "preferences/displaytoggles.h"
#include "preferences/preferencesfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <functional>

namespace larnowe {

namespace {

// SpinEdit1: the value moves only by the arrows and the Up and Down keys, one
// step at a time and through the dialog's rules; the text is never edited.
class SizeSpinEdit final : public QSpinBox {
public:
    SizeSpinEdit(std::function<void(int)> step, QWidget* parent)
        : QSpinBox(parent), m_step(std::move(step)) {
        setRange(kMinPrintFontSize, kMaxPrintFontSize);
        setSingleStep(1);
        // Read-only at the line edit only: the spin box itself keeps its arrows.
        lineEdit()->setReadOnly(true);
        setCursor(Qt::ArrowCursor);
        lineEdit()->setCursor(Qt::ArrowCursor);
        setContextMenuPolicy(Qt::NoContextMenu);
    }

    void stepBy(int steps) override {
        if (steps != 0)
            m_step(steps > 0 ? 1 : -1);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            QSpinBox::keyPressEvent(event);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            event->ignore(); // the dialog's business
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Delete:
            event->accept();
            return;
        default:
            break;
        }
        if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
            event->accept();
            return;
        }
        const QString text = event->text();
        if (event->key() == Qt::Key_Backspace || (!text.isEmpty() && text.at(0).isPrint())) {
            QApplication::beep();
            event->accept();
            return;
        }
        QSpinBox::keyPressEvent(event); // moving the caret, copying
    }

    void focusInEvent(QFocusEvent* event) override {
        QSpinBox::focusInEvent(event);
        lineEdit()->deselect();
    }

    void wheelEvent(QWheelEvent* event) override { event->accept(); }

private:
    std::function<void(int)> m_step;
};

QString toQString(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::vector<std::string> entriesOf(const QComboBox* box) {
    std::vector<std::string> out;
    out.reserve(std::size_t(box->count()));
    for (int i = 0; i < box->count(); ++i)
        out.push_back(box->itemText(i).toStdString());
    return out;
}

} // namespace

MessageBoxes::Button TOptionsDialog::WatchedMessages::ask(Kind kind, const QString& text,
                                                          Buttons buttons) {
    const Button answer = m_inner.ask(kind, text, buttons);
    m_dialog.takeFocusBack();
    return answer;
}

void TOptionsDialog::WatchedMessages::generalError(const QString& text) {
    m_up = true;
    m_inner.generalError(text);
    m_up = false;
    m_dialog.takeFocusBack();
}

TOptionsDialog::TOptionsDialog(DisplayToggles& display, PrintSettings& printSettings,
                               FileSystem& files, MessageBoxes& messages, QWidget* parent)
    : QDialog(parent), m_display(display), m_printSettings(printSettings), m_files(files),
      m_messages(*this, messages) {
    makeFixedDialog(this, "OptionsDialog", QStringLiteral("Options for Larnowe"), 427, 177);
    setWindowIcon(appIcon());
}

void TOptionsDialog::setVisible(bool visible) {
    // The controls are made at the first showing, not at start-up: the model
    // holds their state from the start, and building them (with the font
    // look-ups of the sample) would delay the main window.
    if (visible && !Button1) {
        buildControls();
        syncFromModel();
    }
    QDialog::setVisible(visible);
}

TOptionsDialog::~TOptionsDialog() = default;

void TOptionsDialog::buildControls() {
    QFont bold = font();
    bold.setBold(true);

    // Labels size themselves to their text. One that outgrows its designed
    // box in a wider desktop face moves left, towards minLeft, rather than
    // run into the control on its right at maxRight.
    auto label = [this, &bold](const char* name, const char* text, int x, int y, int w, int h,
                               bool isBold, int minLeft, int maxRight) {
        auto* l = new QLabel(tr(text), this);
        l->setObjectName(name);
        if (isBold)
            l->setFont(bold);
        const QSize natural = l->sizeHint();
        const int width = std::max(w, natural.width());
        if (x + width > maxRight)
            x = std::max(minLeft, maxRight - width);
        l->setGeometry(x, y, width, std::max(h, natural.height()));
        return l;
    };
    auto button = [this](const char* name, const char* text, const char* hint, int x) {
        auto* b = new QPushButton(tr(text), this);
        b->setObjectName(name);
        b->setAutoDefault(false); // no default button; Enter is handled in keyPressEvent
        b->setDefault(false);
        if (hint)
            b->setStatusTip(tr(hint));
        b->setGeometry(x, 144, 75, 25);
        return b;
    };
    auto checkBox = [this](const char* name, const char* text, const char* hint, int y, int w) {
        auto* c = new QCheckBox(tr(text), this);
        c->setObjectName(name);
        c->setChecked(true);
        c->setStatusTip(tr(hint));
        // Widened where the desktop face needs it; there is room up to the separator.
        c->setGeometry(24, y, std::clamp(c->sizeHint().width(), w, 136 - 24), 17);
        return c;
    };
    auto comboBox = [this](const char* name, int x, int y, int w) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(true);
        // Typing shows what was typed; it never completes, and Enter never adds to the list.
        c->setCompleter(nullptr);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setGeometry(x, y, w, 21);
        return c;
    };

    // Created in tab order, so the focus chain starts at Apply.
    Button1 = button("Button1", "Apply", "Click here to apply your changes", 184);
    Button2 = button("Button2", "Cancel", nullptr, 96);
    Button3 = button("Button3", "OK", "Click here to apply your changes and close this dialog", 8);
    CheckBox1 = checkBox("CheckBox1", "Show toolbar",
                         "Clicking here will toggle the toolbar on or off", 24, 89);
    CheckBox2 = checkBox("CheckBox2", "Show hints", "Clicking here will toggle the hints on or off",
                         48, 89);
    CheckBox3 = checkBox("CheckBox3", "Show status line",
                         "Clicking here will toggle the status bar on or off", 72, 97);
    ComboBox1 = comboBox("ComboBox1", 184, 24, 233);
    ComboBox1->setEditText(QStringLiteral("Courier New"));
    ComboBox2 = comboBox("ComboBox2", 184, 48, 233);
    for (const ColorEntry& e : kColorTable)
        ComboBox2->addItem(toQString(e.name));
    ComboBox2->setCurrentIndex(ComboBox2->findText(QStringLiteral("Black")));
    SpinEdit1 = new SizeSpinEdit([this](int direction) { stepSpinEdit1(direction); }, this);
    SpinEdit1->setObjectName("SpinEdit1");
    SpinEdit1->setValue(m_model.size());
    SpinEdit1->setGeometry(184, 72, 41, 22);
    ComboBox3 = comboBox("ComboBox3", 288, 72, 129);
    for (std::string_view name : kTitleStyleList)
        ComboBox3->addItem(toQString(name));
    ComboBox3->setCurrentIndex(ComboBox3->findText(QStringLiteral("Normal")));

    QWidget* chain[] = {Button1,   Button2,   Button3,   CheckBox1, CheckBox2,
                        CheckBox3, ComboBox1, ComboBox2, SpinEdit1, ComboBox3};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    // Room for the labels: from the separator (or the spin edit) to their control.
    const int afterBevel = 136 + 3;
    label("Label1", "Main:", 8, 8, 32, 13, true, 8, 136 - 2);
    label("Label2", "Printing:", 144, 8, 48, 13, true, afterBevel, 417);
    // A field's label is as tall as its field, so its text centres on the
    // field's text.
    auto fieldLabel = [&label](const char* name, const char* text, int x, int w, QWidget* field,
                               int minLeft, int maxRight) {
        QLabel* l = label(name, text, x, field->y(), w, field->height(), false, minLeft, maxRight);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    };
    fieldLabel("Label3", "Font:", 152, 24, ComboBox1, afterBevel, 184 - 3);
    fieldLabel("Label4", "Color:", 152, 27, ComboBox2, afterBevel, 184 - 3);
    fieldLabel("Label5", "Size:", 152, 23, SpinEdit1, afterBevel, 184 - 3);
    fieldLabel("Label6", "Title Style:", 232, 49, ComboBox3, 184 + 41 + 2, 288 - 3);

    // Separators drawn along one edge of their designed boxes.
    auto* bevel2 = new QFrame(this);
    bevel2->setObjectName("Bevel2");
    bevel2->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    bevel2->setGeometry(136, 8, 9, 121);
    bevel2->setFrameRect(QRect(0, 0, 2, 121));
    auto* bevel1 = new QFrame(this);
    bevel1->setObjectName("Bevel1");
    bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    bevel1->setGeometry(8, 128, 409, 9);
    bevel1->setFrameRect(QRect(0, 7, 409, 2));

    // The sample grows with its font and is cut off at the panel's edges.
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(152, 96, 265, 33);
    Label7 = new QLabel(tr("Sample of font"), Panel1);
    Label7->setObjectName("Label7");
    Label7->move(0, 0);

    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3}) {
        const auto which = box == CheckBox1   ? DisplayOption::Toolbar
                           : box == CheckBox2 ? DisplayOption::Hints
                                              : DisplayOption::StatusLine;
        connect(box, &QCheckBox::toggled, this, [this, which](bool ticked) {
            m_model.setDisplayOption(which, ticked);
            syncFromModel();
        });
    }
    for (QComboBox* box : {ComboBox1, ComboBox2, ComboBox3}) {
        // A pick from the list, or typing; both end in the same handler.
        connect(box, &QComboBox::activated, this,
                [this, box](int index) { comboChanged(box, box->itemText(index)); });
        connect(box->lineEdit(), &QLineEdit::textEdited, this,
                [this, box](const QString& text) { comboChanged(box, text); });
    }
    // Screen readers name each field after the label in front of it.
    const std::pair<const char*, QWidget*> buddies[] = {
        {"Label3", ComboBox1}, {"Label4", ComboBox2}, {"Label5", SpinEdit1}, {"Label6", ComboBox3}};
    for (const auto& [label, field] : buddies) {
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(label))) {
            l->setBuddy(field);
            field->setAccessibleName(l->text().remove(u':'));
        }
    }
    Label7->setAccessibleName(QStringLiteral("Font sample"));
    connect(Button1, &QPushButton::clicked, this, &TOptionsDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TOptionsDialog::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TOptionsDialog::Button3Click);
}

void TOptionsDialog::FormActivate() {
    refillFontList();
    m_model.activate(mainWindowState());
    syncFromModel();
}

void TOptionsDialog::refillFontList() {
    if (!ComboBox1)
        return;
    const QSignalBlocker block(ComboBox1);
    const QString shown = ComboBox1->currentText();
    std::vector<std::string> names;
    for (const QString& family : QFontDatabase::families())
        names.push_back(family.toStdString());
    QStringList families;
    for (const std::string& name : plainFamilyList(std::move(names)))
        families << QString::fromStdString(name);
    ComboBox1->clear();
    ComboBox1->addItems(families);
    ComboBox1->setCurrentIndex(families.indexOf(shown));
    ComboBox1->setEditText(shown);
}

void TOptionsDialog::stepSpinEdit1(int direction) {
    if (direction > 0 ? m_model.stepSizeUp() : m_model.stepSizeDown())
        syncFromModel();
}

void TOptionsDialog::comboChanged(QComboBox* box, const QString& text) {
    // Typed text counts as a choice only when it spells a list entry exactly.
    const std::vector<std::string> entries = entriesOf(box);
    const std::string_view entry = matchingEntry(entries, text.toStdString());
    if (box == ComboBox1)
        m_model.setFont(entry);
    else if (box == ComboBox2)
        m_model.setColor(entry);
    else
        m_model.setTitleStyle(entry);
    syncFromModel();
}

void TOptionsDialog::syncFromModel() {
    if (!Button1)
        return; // not shown yet: the model alone holds the state
    const std::pair<QCheckBox*, DisplayOption> boxes[] = {{CheckBox1, DisplayOption::Toolbar},
                                                          {CheckBox2, DisplayOption::Hints},
                                                          {CheckBox3, DisplayOption::StatusLine}};
    // The model has run the handlers already; the widgets only follow.
    for (const auto& [box, which] : boxes) {
        const QSignalBlocker block(box);
        box->setChecked(m_model.displayOption(which));
    }
    {
        const QSignalBlocker block(SpinEdit1);
        SpinEdit1->setValue(m_model.size());
    }
    applySampleFont();
    Button1->setEnabled(m_model.applyEnabled());
    Button3->setEnabled(m_model.okEnabled());
}

void TOptionsDialog::applySampleFont() {
    const SampleFont& s = m_model.sample();
    // The face name is kept as chosen; fontconfig picks what draws it.
    QFont f(QString::fromStdString(s.faceName));
    f.setPointSize(s.size);
    f.setBold(s.style.bold);
    f.setItalic(s.style.italic);
    f.setUnderline(s.style.underline);
    Label7->setFont(f);
    // A system colour stays a reference: the label inherits the palette's
    // window text and so follows it when the palette changes.
    QPalette p;
    if (!s.color.isSystem())
        p.setColor(QPalette::WindowText, QColor(s.color.red(), s.color.green(), s.color.blue()));
    Label7->setPalette(p);
    Label7->adjustSize();
}

bool TOptionsDialog::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate: {
        // Only a return from another of the program's windows counts, not
        // one from another program or from the general error box.
        const bool activated = m_away == Away::ToOwnWindow;
        m_away = Away::NotAway;
        if (activated)
            FormActivate();
        break;
    }
    case QEvent::WindowDeactivate:
        m_away = m_messages.generalErrorUp()    ? Away::ToGeneralError
                 : QApplication::activeWindow() ? Away::ToOwnWindow
                                                : Away::ToOtherProgram;
        break;
    case QEvent::ToolTip:
        return true; // the dialog shows no tool tips
    default:
        break;
    }
    return QDialog::event(event);
}

void TOptionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_away = Away::ToOwnWindow; // every showing is an activation
    centreOnScreen(this);
    activateWindow();
}

void TOptionsDialog::takeFocusBack() {
    if (isVisible() && !isActiveWindow())
        activateWindow();
}

void TOptionsDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // No cancel button: Esc closes nothing.
        if (event->modifiers() == Qt::NoModifier) {
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // No default button either, yet Enter presses the push button that
        // has the focus, as Space does; anywhere else it presses nothing. A
        // held key presses once.
        if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            auto* button = qobject_cast<QPushButton*>(focusWidget());
            if (button && !event->isAutoRepeat())
                button->click();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void TOptionsDialog::Button1Click() {
    m_model.apply(*this);
    syncFromModel();
}

void TOptionsDialog::Button2Click() {
    reject();
}

void TOptionsDialog::Button3Click() {
    const bool closes = m_model.accept(*this);
    syncFromModel();
    if (closes)
        accept();
}

DisplayPreferences TOptionsDialog::mainWindowState() const {
    return {m_display.showToolbar(), m_display.showHints(), m_display.showStatusLine()};
}

void TOptionsDialog::applyToMainWindow(const AppliedOptions& options) {
    m_display.setShowToolbar(options.display.showToolbar);
    m_display.setShowHints(options.display.showHints); // the hint timing stays
    m_display.setShowStatusLine(options.display.showStatusLine);
    m_printSettings = options.print;
}

bool TOptionsDialog::savePreferences(const DisplayPreferences& prefs) {
    return SavePreferences(m_files, m_messages, prefs.showToolbar, prefs.showHints,
                           prefs.showStatusLine);
}

} // namespace larnowe
