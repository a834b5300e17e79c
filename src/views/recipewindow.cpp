#include "views/recipewindow.h"

#include "documents/recipedocument.h"
#include "platform/qtutf8.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QValidator>
#include <optional>

namespace larnowe {

namespace {

// Where each field's row sits, and the names the outside world finds its
// editor and label by.
struct FieldRow final {
    const char* editorName;
    QRect editor;
    const char* labelName;
    QRect label;
};

constexpr std::array<FieldRow, kRecipeFieldCount> kRows{{
    {"Edit1", {48, 8, 113, 24}, "Label1", {0, 8, 34, 16}},      // Date
    {"Edit2", {264, 8, 185, 24}, "Label4", {168, 8, 91, 16}},   // Recipe Name
    {"Memo1", {0, 64, 449, 89}, "Label2", {0, 40, 77, 16}},     // Ingredients
    {"Memo2", {0, 184, 449, 129}, "Label3", {0, 160, 70, 16}},  // Directions
    {"Edit3", {104, 320, 345, 24}, "Label5", {8, 328, 86, 16}}, // Recipe From
}};

constexpr std::array<RecipeField, kRecipeFieldCount> kTabOrder{
    RecipeField::Date, RecipeField::Ingredients, RecipeField::Directions, RecipeField::RecipeName,
    RecipeField::RecipeFrom};

constexpr int kContentHeight = 350;

QString displayName(RecipeField f) {
    const std::string_view name = fieldInfo(f).name;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// The typing rule of a single-line field. QLineEdit shows the validator only
// the text after the change; the document still holds the one before it, as
// it takes each text only from textChanged, after the validator. An
// insertion that goes past the rule (a paste) is cut to the longest head
// that still fits; nothing fitting refuses it.
class FieldRule final : public QValidator {
public:
    FieldRule(const RecipeDocument& document, RecipeField field, QLineEdit* edit)
        : QValidator(edit), m_document(document), m_field(field) {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (m_document.isSettingText())
                m_programText = text;
        });
    }

    State validate(QString& input, int& pos) const override {
        const QString before = m_document.fieldText(m_field);
        if (accepted(before, input))
            return Acceptable;
        const std::optional<FittedEdit> fitted =
            fitEdit(m_field, toUtf8(before), toUtf8(input), m_document.editContext(m_field));
        if (!fitted)
            return Invalid;
        input = fromUtf8(fitted->text);
        pos = int(fromUtf8(std::string_view(fitted->text).substr(0, fitted->cursor)).size());
        return Acceptable;
    }

private:
    bool accepted(const QString& before, const QString& text) const {
        return m_document.isSettingText() || text == before || text == m_programText ||
               m_document.editAccepted(m_field, before, text);
    }

    const RecipeDocument& m_document;
    RecipeField m_field;
    QString m_programText;
};

// A multi-line field. Only the encoding rule applies to it, checked on what
// the user types, composes, pastes or drops.
class RecipeMemo final : public QPlainTextEdit {
public:
    RecipeMemo(const RecipeDocument& document, RecipeField field, QWidget* parent)
        : QPlainTextEdit(parent), m_document(document), m_field(field) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!event->text().isEmpty() && !m_document.insertAccepted(m_field, event->text())) {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent* event) override {
        if (!event->commitString().isEmpty() &&
            !m_document.insertAccepted(m_field, event->commitString())) {
            event->accept();
            return;
        }
        QPlainTextEdit::inputMethodEvent(event);
    }
    void insertFromMimeData(const QMimeData* source) override {
        if (source->hasText() && !m_document.insertAccepted(m_field, source->text()))
            return;
        QPlainTextEdit::insertFromMimeData(source);
    }

private:
    const RecipeDocument& m_document;
    RecipeField m_field;
};

} // namespace

RecipeWindow::RecipeWindow(RecipeDocument& document, QWidget* parent)
    : QMdiSubWindow(parent), m_document(&document) {
    setObjectName("MDIChild");
    setAttribute(Qt::WA_DeleteOnClose);
    // The user cannot resize the window; the Window commands still may.
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("ScrollBox");
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus); // Tab visits the fields only
    m_scroll->verticalScrollBar()->setTracking(true);

    auto* content = new QWidget;
    content->setObjectName("Content");
    QFont font = content->font();
    font.setPixelSize(13);
    content->setFont(font);
    content->setFixedSize(457, kContentHeight);

    for (const RecipeField f : kRecipeFieldOrder)
        m_fields[std::size_t(f)] = makeField(content, f);
    for (const RecipeField f : kRecipeFieldOrder) {
        const FieldRow& row = kRows[std::size_t(f)];
        auto* label = new QLabel(displayName(f) + u':', content);
        label->setObjectName(row.labelName);
        label->setGeometry(row.label);
        label->setBuddy(fieldWidget(f));
    }
    for (std::size_t i = 1; i < kTabOrder.size(); ++i)
        setTabOrder(fieldWidget(kTabOrder[i - 1]), fieldWidget(kTabOrder[i]));

    m_scroll->setWidget(content);
    setWidget(m_scroll);
    resize(475, 221);

    connect(m_document, &RecipeDocument::fieldReplaced, this, &RecipeWindow::showReplaced);
    setWindowTitle(m_document->caption());
    connect(m_document, &RecipeDocument::captionChanged, this, &QWidget::setWindowTitle);
    showLoading(m_document->isLoading());
    connect(m_document, &RecipeDocument::loadingChanged, this, &RecipeWindow::showLoading);
}

RecipeWindow::~RecipeWindow() {
    // The editors go first: the document whose text they show may go as soon
    // as the window tells it is destroyed.
    delete m_scroll;
}

QWidget* RecipeWindow::makeField(QWidget* parent, RecipeField f) {
    const FieldRow& row = kRows[std::size_t(f)];
    QWidget* editor = nullptr;
    if (QTextDocument* text = m_document->textDocument(f)) {
        auto* memo = new RecipeMemo(*m_document, f, parent);
        // The layout a plain-text view needs of the document it shows, given
        // before any text goes in, so nothing is laid out twice.
        text->setDocumentLayout(new QPlainTextDocumentLayout(text));
        memo->setDocument(text);
        // A document of its own took the memo's font from it; this one did not.
        text->setDefaultFont(memo->font());
        memo->setTabChangesFocus(true);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        editor = memo;
    } else {
        auto* line = new QLineEdit(parent);
        // QLineEdit's own maxLength would cut loaded text; the rule only stops growth.
        line->setValidator(new FieldRule(*m_document, f, line));
        connect(line, &QLineEdit::textChanged, m_document, [this, f](const QString& text) {
            if (!m_document->isSettingText())
                m_document->lineEdited(f, text);
        });
        editor = line;
    }
    editor->setObjectName(row.editorName);
    editor->setGeometry(row.editor);
    editor->setAccessibleName(displayName(f));
    return editor;
}

QLineEdit* RecipeWindow::lineEdit(RecipeField f) const {
    return isMultiLine(f) ? nullptr : static_cast<QLineEdit*>(fieldWidget(f));
}

QPlainTextEdit* RecipeWindow::memo(RecipeField f) const {
    return isMultiLine(f) ? static_cast<QPlainTextEdit*>(fieldWidget(f)) : nullptr;
}

// What a view's own setText or setPlainText would leave: a line edit with
// the text and no undo history, a memo with its cursor at the start.
void RecipeWindow::showReplaced(RecipeField f) {
    if (QLineEdit* line = lineEdit(f)) {
        line->setText(m_document->fieldText(f));
    } else if (QPlainTextEdit* m = memo(f)) {
        m->moveCursor(QTextCursor::Start);
        m->ensureCursorVisible();
    }
}

bool RecipeWindow::isClosing() const {
    return m_document->isClosing();
}

// A recipe still going in takes no keys, pastes or drops: they would land
// among the pieces, in text about to be marked as loaded.
void RecipeWindow::showLoading(bool loading) {
    for (const RecipeField f : kRecipeFieldOrder) {
        if (QLineEdit* line = lineEdit(f))
            line->setReadOnly(loading);
        else if (QPlainTextEdit* m = memo(f))
            m->setReadOnly(loading);
    }
}

void RecipeWindow::closeEvent(QCloseEvent* event) {
    if (!isClosing()) {
        // A second close while the handler's boxes are up waits for their answer.
        if (m_asking) {
            event->ignore();
            return;
        }
        m_asking = true;
        const bool goes = !m_closeHandler || m_closeHandler(m_document);
        m_asking = false;
        if (!goes) {
            event->ignore();
            return;
        }
        m_document->setClosing();
    }
    event->accept();
    QMdiSubWindow::closeEvent(event);
}

} // namespace larnowe
