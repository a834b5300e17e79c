#include "preferences/optionsdialog.h"

#include "core/fontlist.h"
#include "core/printsettings.h"
#include "platform/dialogframe.h"
#include "platform/icons.h"
#include "preferences/displaytoggles.h"
#include "preferences/labelledfields.h"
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
#include <vector>

namespace larnowe {

namespace {

// The display preferences' check boxes, in file and Tab order.
struct DisplayBoxRow final {
    DisplayOption option;
    const char* name;
    const char* caption;
    const char* hint;
    int y;
    int width;
};

constexpr DisplayBoxRow kDisplayBoxRows[] = {
    {DisplayOption::Toolbar, "CheckBox1", "Show toolbar",
     "Clicking here will toggle the toolbar on or off", 24, 89},
    {DisplayOption::Hints, "CheckBox2", "Show hints",
     "Clicking here will toggle the hints on or off", 48, 89},
    {DisplayOption::StatusLine, "CheckBox3", "Show status line",
     "Clicking here will toggle the status bar on or off", 72, 97},
};
static_assert(std::size(kDisplayBoxRows) == kDisplayOptionCount);

// m_size: the value moves only by the arrows and the Up and Down keys, one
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

QPushButton* addButton(QDialog* dialog, const char* name, const char* text, const char* hint,
                       int x) {
    auto* b = new QPushButton(OptionsDialog::tr(text), dialog);
    b->setObjectName(name);
    b->setAutoDefault(false); // no default button; Enter is handled in keyPressEvent
    b->setDefault(false);
    if (hint)
        b->setStatusTip(OptionsDialog::tr(hint));
    b->setGeometry(x, 144, 75, 25);
    return b;
}

QCheckBox* addCheckBox(QDialog* dialog, const DisplayBoxRow& row) {
    auto* c = new QCheckBox(OptionsDialog::tr(row.caption), dialog);
    c->setObjectName(row.name);
    c->setChecked(true);
    c->setStatusTip(OptionsDialog::tr(row.hint));
    // Widened where the desktop face needs it; there is room up to the separator.
    c->setGeometry(24, row.y, std::clamp(c->sizeHint().width(), row.width, 136 - 24), 17);
    return c;
}

QComboBox* addFieldCombo(QDialog* dialog, const char* name, int x, int y, int w) {
    installLabelledFieldInterfaces();
    auto* c = new QComboBox(dialog);
    c->setObjectName(name);
    nameAfterLabel(c);
    c->setEditable(true);
    // Typing shows what was typed; it never completes, and Enter never adds to the list.
    c->setCompleter(nullptr);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setGeometry(x, y, w, 21);
    return c;
}

enum class Weight : bool { Normal, Bold };

// Labels size themselves to their text. One that outgrows its designed box
// in a wider desktop face moves left, towards minLeft, rather than run into
// the control on its right at maxRight.
QLabel* addLabel(QDialog* dialog, const char* name, const char* text, QRect designed, Weight weight,
                 int minLeft, int maxRight) {
    auto* l = new QLabel(OptionsDialog::tr(text), dialog);
    l->setObjectName(name);
    if (weight == Weight::Bold) {
        QFont bold = dialog->font();
        bold.setBold(true);
        l->setFont(bold);
    }
    const QSize natural = l->sizeHint();
    const int width = std::max(designed.width(), natural.width());
    int x = designed.x();
    if (x + width > maxRight)
        x = std::max(minLeft, maxRight - width);
    l->setGeometry(x, designed.y(), width, std::max(designed.height(), natural.height()));
    return l;
}

// A field's label is as tall as its field, so its text centres on the
// field's text.
void addFieldLabel(QDialog* dialog, const char* name, const char* text, int x, int w,
                   const QWidget* field, int minLeft, int maxRight) {
    QLabel* l = addLabel(dialog, name, text, {x, field->y(), w, field->height()}, Weight::Normal,
                         minLeft, maxRight);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Separators drawn along one edge of their designed boxes.
void addSeparator(QDialog* dialog, const char* name, QFrame::Shape shape, QRect designed,
                  QRect line) {
    auto* bevel = new QFrame(dialog);
    bevel->setObjectName(name);
    bevel->setFrameStyle(shape | QFrame::Sunken);
    bevel->setGeometry(designed);
    bevel->setFrameRect(line);
}

std::vector<std::string> entriesOf(const QComboBox* box) {
    std::vector<std::string> out;
    out.reserve(std::size_t(box->count()));
    for (int i = 0; i < box->count(); ++i)
        out.push_back(box->itemText(i).toStdString());
    return out;
}

} // namespace

MessageBoxes::Button OptionsDialog::WatchedMessages::ask(Kind kind, const QString& text,
                                                         Buttons buttons) {
    const Button answer = m_inner.ask(kind, text, buttons);
    m_dialog.takeFocusBack();
    return answer;
}

void OptionsDialog::WatchedMessages::generalError(const QString& text) {
    m_up = true;
    m_inner.generalError(text);
    m_up = false;
    m_dialog.takeFocusBack();
}

OptionsDialog::OptionsDialog(DisplayToggles& display, PrintSettings& printSettings,
                             FileSystem& files, MessageBoxes& messages, QWidget* parent)
    : QDialog(parent), m_display(display), m_printSettings(printSettings), m_files(files),
      m_messages(*this, messages) {
    makeFixedDialog(this, "OptionsDialog", QStringLiteral("Options for Larnowe"), 427, 177);
    setWindowIcon(appIcon());
}

void OptionsDialog::setVisible(bool visible) {
    // The controls are made at the first showing, not at start-up: the model
    // holds their state from the start, and building them (with the font
    // look-ups of the sample) would delay the main window.
    if (visible && !m_apply) {
        buildControls();
        syncFromModel();
    }
    QDialog::setVisible(visible);
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::buildControls() {
    // Created in tab order, so the focus chain starts at Apply.
    buildButtons();
    buildDisplayBoxes();
    buildPrintFields();
    chainTabOrder();
    buildLabels();
    buildSeparators();
    buildSample();
    connectControls();
    nameFieldsAfterLabels();
}

void OptionsDialog::buildButtons() {
    m_apply = addButton(this, "Button1", "Apply", "Click here to apply your changes", 184);
    m_cancel = addButton(this, "Button2", "Cancel", nullptr, 96);
    m_ok = addButton(this, "Button3", "OK",
                     "Click here to apply your changes and close this dialog", 8);
}

void OptionsDialog::buildDisplayBoxes() {
    for (const DisplayBoxRow& row : kDisplayBoxRows)
        m_displayBoxes[byteOf(row.option)] = addCheckBox(this, row);
}

void OptionsDialog::buildPrintFields() {
    m_font = addFieldCombo(this, "ComboBox1", 184, 24, 233);
    m_font->setEditText(QStringLiteral("Courier New"));
    m_color = addFieldCombo(this, "ComboBox2", 184, 48, 233);
    for (const ColorEntry& e : kColorTable)
        m_color->addItem(toQString(e.name));
    m_color->setCurrentIndex(m_color->findText(QStringLiteral("Black")));
    m_size = new SizeSpinEdit([this](int direction) { stepSize(direction); }, this);
    m_size->setObjectName("SpinEdit1");
    m_size->setValue(m_model.size());
    m_size->setGeometry(184, 72, 41, 22);
    m_titleStyle = addFieldCombo(this, "ComboBox3", 288, 72, 129);
    for (std::string_view name : kTitleStyleList)
        m_titleStyle->addItem(toQString(name));
    m_titleStyle->setCurrentIndex(m_titleStyle->findText(QStringLiteral("Normal")));
}

void OptionsDialog::chainTabOrder() {
    std::vector<QWidget*> chain{m_apply, m_cancel, m_ok};
    for (const DisplayBoxRow& row : kDisplayBoxRows)
        chain.push_back(displayBox(row.option));
    chain.insert(chain.end(), {m_font, m_color, m_size, m_titleStyle});
    for (std::size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void OptionsDialog::buildLabels() {
    // Room for the labels: from the separator (or the spin edit) to their control.
    const int afterBevel = 136 + 3;
    addLabel(this, "Label1", "Main:", {8, 8, 32, 13}, Weight::Bold, 8, 136 - 2);
    addLabel(this, "Label2", "Printing:", {144, 8, 48, 13}, Weight::Bold, afterBevel, 417);
    addFieldLabel(this, "Label3", "Font:", 152, 24, m_font, afterBevel, 184 - 3);
    addFieldLabel(this, "Label4", "Color:", 152, 27, m_color, afterBevel, 184 - 3);
    addFieldLabel(this, "Label5", "Size:", 152, 23, m_size, afterBevel, 184 - 3);
    addFieldLabel(this, "Label6", "Title Style:", 232, 49, m_titleStyle, 184 + 41 + 2, 288 - 3);
}

void OptionsDialog::buildSeparators() {
    addSeparator(this, "Bevel2", QFrame::VLine, {136, 8, 9, 121}, {0, 0, 2, 121});
    addSeparator(this, "Bevel1", QFrame::HLine, {8, 128, 409, 9}, {0, 7, 409, 2});
}

void OptionsDialog::buildSample() {
    // The sample grows with its font and is cut off at the panel's edges.
    m_panel = new QWidget(this);
    m_panel->setObjectName("Panel1");
    m_panel->setGeometry(152, 96, 265, 33);
    m_sample = new QLabel(tr("Sample of font"), m_panel);
    m_sample->setObjectName("Label7");
    m_sample->move(0, 0);
}

void OptionsDialog::connectControls() {
    for (const DisplayOption which : kDisplayOptions) {
        connect(displayBox(which), &QCheckBox::toggled, this, [this, which](bool ticked) {
            m_model.setDisplayOption(which, ticked);
            syncFromModel();
        });
    }
    for (QComboBox* box : {m_font, m_color, m_titleStyle}) {
        // A pick from the list, or typing; both end in the same handler.
        connect(box, &QComboBox::activated, this,
                [this, box](int index) { comboChanged(box, box->itemText(index)); });
        connect(box->lineEdit(), &QLineEdit::textEdited, this,
                [this, box](const QString& text) { comboChanged(box, text); });
    }
    connect(m_apply, &QPushButton::clicked, this, &OptionsDialog::apply);
    connect(m_cancel, &QPushButton::clicked, this, &OptionsDialog::cancel);
    connect(m_ok, &QPushButton::clicked, this, &OptionsDialog::ok);
}

void OptionsDialog::nameFieldsAfterLabels() {
    // Screen readers name each field after the label in front of it.
    const std::pair<const char*, QWidget*> buddies[] = {
        {"Label3", m_font}, {"Label4", m_color}, {"Label5", m_size}, {"Label6", m_titleStyle}};
    for (const auto& [label, field] : buddies) {
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(label))) {
            l->setBuddy(field);
            const QString name = l->text().remove(u':');
            field->setAccessibleName(name);
            // The edit field inside, where the focus lands in a combo box.
            if (auto* edit = field->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
                edit->setAccessibleName(name);
        }
    }
    m_sample->setAccessibleName(QStringLiteral("Font sample"));
}

void OptionsDialog::activate() {
    refillFontList();
    m_model.activate(mainWindowState());
    syncFromModel();
}

void OptionsDialog::refillFontList() {
    if (!m_font)
        return;
    const QSignalBlocker block(m_font);
    const QString shown = m_font->currentText();
    std::vector<std::string> names;
    for (const QString& family : QFontDatabase::families())
        names.push_back(family.toStdString());
    QStringList families;
    for (const std::string& name : plainFamilyList(std::move(names)))
        families << QString::fromStdString(name);
    m_font->clear();
    m_font->addItems(families);
    m_font->setCurrentIndex(families.indexOf(shown));
    m_font->setEditText(shown);
}

void OptionsDialog::stepSize(int direction) {
    if (direction > 0 ? m_model.stepSizeUp() : m_model.stepSizeDown())
        syncFromModel();
}

void OptionsDialog::comboChanged(QComboBox* box, const QString& text) {
    // Typed text counts as a choice only when it spells a list entry exactly.
    const std::vector<std::string> entries = entriesOf(box);
    const std::string_view entry = matchingEntry(entries, text.toStdString());
    if (box == m_font)
        m_model.setFont(entry);
    else if (box == m_color)
        m_model.setColor(entry);
    else
        m_model.setTitleStyle(entry);
    syncFromModel();
}

void OptionsDialog::syncFromModel() {
    if (!m_apply)
        return; // not shown yet: the model alone holds the state
    // The model has run the handlers already; the widgets only follow.
    for (const DisplayOption which : kDisplayOptions) {
        const QSignalBlocker block(displayBox(which));
        displayBox(which)->setChecked(m_model.displayOption(which));
    }
    {
        const QSignalBlocker block(m_size);
        m_size->setValue(m_model.size());
    }
    applySampleFont();
    m_apply->setEnabled(m_model.applyEnabled());
    m_ok->setEnabled(m_model.okEnabled());
}

void OptionsDialog::applySampleFont() {
    const SampleFont& s = m_model.sample();
    // The face name is kept as chosen; fontconfig picks what draws it.
    QFont f(QString::fromStdString(s.faceName));
    f.setPointSize(s.size);
    f.setBold(s.style.bold);
    f.setItalic(s.style.italic);
    f.setUnderline(s.style.underline);
    m_sample->setFont(f);
    // A system colour stays a reference: the label inherits the palette's
    // window text and so follows it when the palette changes.
    QPalette p;
    if (!s.color.isSystem())
        p.setColor(QPalette::WindowText, QColor(s.color.red(), s.color.green(), s.color.blue()));
    m_sample->setPalette(p);
    m_sample->adjustSize();
}

bool OptionsDialog::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate: {
        // Only a return from another of the program's windows counts, not
        // one from another program or from the general error box.
        const bool activated = m_away == Away::ToOwnWindow;
        m_away = Away::NotAway;
        if (activated)
            activate();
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

void OptionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_away = Away::ToOwnWindow; // every showing is an activation
    centreOnScreen(this);
    activateWindow();
}

void OptionsDialog::takeFocusBack() {
    if (isVisible() && !isActiveWindow())
        activateWindow();
}

void OptionsDialog::keyPressEvent(QKeyEvent* event) {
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

void OptionsDialog::apply() {
    m_model.apply(*this);
    syncFromModel();
}

void OptionsDialog::cancel() {
    reject();
}

void OptionsDialog::ok() {
    const bool closes = m_model.accept(*this);
    syncFromModel();
    if (closes)
        accept();
}

DisplayPreferences OptionsDialog::mainWindowState() const {
    return m_display.state();
}

void OptionsDialog::applyToMainWindow(const AppliedOptions& options) {
    // The hint timing stays as it is.
    for (const DisplayOption option : kDisplayOptions)
        m_display.setShown(option, options.display[option]);
    m_printSettings = options.print;
}

bool OptionsDialog::savePreferences(const DisplayPreferences& prefs) {
    return larnowe::savePreferences(m_files, m_messages, prefs);
}

} // namespace larnowe
