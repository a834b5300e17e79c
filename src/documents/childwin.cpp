#include "documents/childwin.h"

#include "core/lineends.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>
#include <algorithm>
#include <optional>

namespace larnowe {

namespace {

static_assert(int(RecipeField::Date) == TMDIChild::Date &&
                  int(RecipeField::RecipeFrom) == TMDIChild::RecipeFrom &&
                  kRecipeFieldCount == TMDIChild::FieldCount,
              "the window's fields are the recipe's, in file order");

std::string utf8(const QString& text) {
    const QByteArray b = text.toUtf8();
    return std::string(b.constData(), std::size_t(b.size()));
}

QString fromUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The typing rule of a single-line field. QLineEdit shows the validator only
// the text after the change, so the text before it is tracked here. An
// insertion that goes past the rule (a paste) is cut to the longest head
// that still fits; nothing fitting refuses it.
class FieldRule final : public QValidator {
public:
    FieldRule(TMDIChild* child, TMDIChild::Field field, QLineEdit* edit)
        : QValidator(edit), m_child(child), m_field(field) {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_before = text;
            if (m_child->isSettingText())
                m_programText = text;
        });
    }

    State validate(QString& input, int& pos) const override {
        if (accepted(input))
            return Acceptable;
        const std::optional<FittedEdit> fitted =
            fitEdit(TMDIChild::recipeField(m_field), utf8(m_before), utf8(input),
                    m_child->editContext(m_field));
        if (!fitted)
            return Invalid;
        input = fromUtf8(fitted->text);
        pos = int(fromUtf8(std::string_view(fitted->text).substr(0, fitted->cursor)).size());
        return Acceptable;
    }

private:
    bool accepted(const QString& text) const {
        return m_child->isSettingText() || text == m_before || text == m_programText ||
               m_child->editAccepted(m_field, m_before, text);
    }

    TMDIChild* m_child;
    TMDIChild::Field m_field;
    QString m_before;
    QString m_programText;
};

// A multi-line field. Only the encoding rule applies to it, checked on what
// the user types, composes, pastes or drops.
class RecipeMemo final : public QPlainTextEdit {
public:
    RecipeMemo(TMDIChild* child, TMDIChild::Field field, QWidget* parent)
        : QPlainTextEdit(parent), m_child(child), m_field(field) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!event->text().isEmpty() && !m_child->insertAccepted(m_field, event->text())) {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent* event) override {
        if (!event->commitString().isEmpty() &&
            !m_child->insertAccepted(m_field, event->commitString())) {
            event->accept();
            return;
        }
        QPlainTextEdit::inputMethodEvent(event);
    }
    void insertFromMimeData(const QMimeData* source) override {
        if (source->hasText() && !m_child->insertAccepted(m_field, source->text()))
            return;
        QPlainTextEdit::insertFromMimeData(source);
    }

private:
    TMDIChild* m_child;
    TMDIChild::Field m_field;
};

// What an edit of a memo put in from `position` on, with line ends as "\n".
QString addedText(QTextDocument* document, int position, int added) {
    // Some changes (clearing, setting the whole text) count the separator
    // after the last block, which is no text of the field.
    const int last = document->characterCount() - 1;
    QTextCursor cursor(document);
    cursor.setPosition(std::min(position, last));
    cursor.setPosition(std::min(position + added, last), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    return text;
}

constexpr int kContentHeight = 350;

} // namespace

TMDIChild::TMDIChild(QWidget* parent) : QMdiSubWindow(parent) {
    setObjectName("MDIChild");
    setAttribute(Qt::WA_DeleteOnClose);
    // The user cannot resize the window; the Window commands still may.
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName("ScrollBox");
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus); // Tab visits the five fields only
    m_scroll->verticalScrollBar()->setTracking(true);

    auto* content = new QWidget;
    content->setObjectName("Content");
    QFont font = content->font();
    font.setPixelSize(13);
    content->setFont(font);
    content->setFixedSize(457, kContentHeight);

    auto label = [content](const char* name, const char* text, int x, int y, int w, int h,
                           QWidget* buddy) {
        auto* l = new QLabel(QString::fromLatin1(text), content);
        l->setObjectName(name);
        l->setGeometry(x, y, w, h);
        l->setBuddy(buddy);
        return l;
    };

    Edit1 = makeLineEdit(content, "Edit1", Date);
    Edit1->setGeometry(48, 8, 113, 24);
    Edit2 = makeLineEdit(content, "Edit2", RecipeName);
    Edit2->setGeometry(264, 8, 185, 24);
    Memo1 = makeMemo(content, "Memo1", Ingredients);
    Memo1->setGeometry(0, 64, 449, 89);
    Memo2 = makeMemo(content, "Memo2", Directions);
    Memo2->setGeometry(0, 184, 449, 129);
    Edit3 = makeLineEdit(content, "Edit3", RecipeFrom);
    Edit3->setGeometry(104, 320, 345, 24);

    label("Label1", "Date:", 0, 8, 34, 16, Edit1);
    label("Label4", "Recipe Name:", 168, 8, 91, 16, Edit2);
    label("Label2", "Ingredients:", 0, 40, 77, 16, Memo1);
    label("Label3", "Directions:", 0, 160, 70, 16, Memo2);
    label("Label5", "Recipe From:", 8, 328, 86, 16, Edit3);

    Edit1->setAccessibleName(QStringLiteral("Date"));
    Edit2->setAccessibleName(QStringLiteral("Recipe Name"));
    Memo1->setAccessibleName(QStringLiteral("Ingredients"));
    Memo2->setAccessibleName(QStringLiteral("Directions"));
    Edit3->setAccessibleName(QStringLiteral("Recipe From"));

    setTabOrder(Edit1, Memo1);
    setTabOrder(Memo1, Memo2);
    setTabOrder(Memo2, Edit2);
    setTabOrder(Edit2, Edit3);

    m_scroll->setWidget(content);
    setWidget(m_scroll);
    resize(475, 221);

    // A field's mark stays set once the user changed it, even when undo
    // brings the text back: Qt's own modified state would clear it then.
    // Any change, the program's too, leaves the text no longer known to be
    // what the field's bytes showed.
    for (int f = 0; f < FieldCount; ++f) {
        const auto mark = [this, f] {
            m_baseline[std::size_t(f)].clean = false;
            if (!m_settingText)
                m_marked[std::size_t(f)] = true;
        };
        if (auto* m = qobject_cast<QPlainTextEdit*>(fieldWidget(Field(f))))
            connect(m->document(), &QTextDocument::contentsChanged, this, mark);
        else
            connect(static_cast<QLineEdit*>(fieldWidget(Field(f))), &QLineEdit::textChanged, this,
                    mark);
    }
}

TMDIChild::~TMDIChild() = default;

QLineEdit* TMDIChild::makeLineEdit(QWidget* parent, const char* name, Field field) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // QLineEdit's own maxLength would cut loaded text; the rule only stops growth.
    e->setValidator(new FieldRule(this, field, e));
    // A line is short: looked at whole on every change.
    connect(e, &QLineEdit::textChanged, this, [this, field] { trackText(field); });
    return e;
}

QPlainTextEdit* TMDIChild::makeMemo(QWidget* parent, const char* name, Field field) {
    auto* m = new RecipeMemo(this, field, parent);
    // A memo may be megabytes long: only what an edit put in is looked at.
    QTextDocument* document = m->document();
    connect(document, &QTextDocument::contentsChange, this,
            [this, field, document](int position, int removed, int added) {
                if (m_settingText)
                    return; // setFieldText looks at the whole text once
                m_cp1252[field].replace(std::size_t(position), std::size_t(removed),
                                        utf8(addedText(document, position, added)));
            });
    m->setObjectName(name);
    m->setTabChangesFocus(true);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    return m;
}

QWidget* TMDIChild::fieldWidget(Field f) const {
    switch (f) {
    case Date:
        return Edit1;
    case RecipeName:
        return Edit2;
    case Ingredients:
        return Memo1;
    case Directions:
        return Memo2;
    case RecipeFrom:
    default:
        return Edit3;
    }
}

QString TMDIChild::fieldText(Field f) const {
    if (auto* m = qobject_cast<QPlainTextEdit*>(fieldWidget(f))) {
        // The raw text keeps no-break spaces, which toPlainText() turns into
        // spaces; blocks and Shift+Enter breaks are both line ends.
        QString text = m->document()->toRawText();
        for (QChar& c : text)
            if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
                c = u'\n';
        return text;
    }
    return static_cast<QLineEdit*>(fieldWidget(f))->text();
}

void TMDIChild::setFieldText(Field f, const QString& text) {
    m_marked[std::size_t(f)] = false;
    m_settingText = true;
    if (auto* m = qobject_cast<QPlainTextEdit*>(fieldWidget(f))) {
        m->setPlainText(text);
        m->document()->setModified(false);
        trackText(f);
    } else {
        auto* e = static_cast<QLineEdit*>(fieldWidget(f));
        e->setText(text);
        e->setModified(false);
    }
    m_settingText = false;
}

void TMDIChild::setLoadedField(Field f, const QString& text, std::string bytes) {
    setFieldText(f, text);
    rememberWrittenBytes(f, std::make_shared<const std::string>(std::move(bytes)), textLength(f));
}

void TMDIChild::rememberWrittenBytes(Field f, FieldBytes bytes, qsizetype shownLength) {
    m_baseline[f] = Baseline{std::move(bytes), shownLength, true};
}

QString TMDIChild::textOfBytes(Field f, std::string_view bytes, TextEncoding enc) {
    std::string decoded;
    if (enc != TextEncoding::Utf8) {
        decoded = decodeForDisplay(bytes, enc);
        bytes = decoded;
    }
    const std::string shown = widgetLineEnds(recipeField(f), bytes);
    decoded = std::string(); // a large memo's text is here three times already
    // A leading U+FEFF is text like any other here, not a marker to drop.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decode(QByteArrayView(shown.data(), qsizetype(shown.size())));
}

qsizetype TMDIChild::textLength(Field f) const {
    if (auto* m = qobject_cast<QPlainTextEdit*>(fieldWidget(f)))
        return m->document()->characterCount() - 1; // less the separator after the last block
    return static_cast<QLineEdit*>(fieldWidget(f))->text().size();
}

// Whether the text is what the field showed of its baseline bytes: the text
// they load as, taken as the widget takes it. A memo's document makes one
// paragraph break of each CR LF, CR, LF, U+2029 and frame mark, and
// fieldText a "\n" of each break and U+2028; a line edit keeps maxLength()
// characters.
bool TMDIChild::showsBytes(Field f, const QString& text) const {
    const QString loaded = textOfBytes(f, *m_baseline[f].bytes, encoding);
    if (auto* e = qobject_cast<QLineEdit*>(fieldWidget(f)))
        return text == QStringView(loaded).left(e->maxLength());
    qsizetype at = 0;
    for (qsizetype i = 0; i < loaded.size(); ++i, ++at) {
        QChar c = loaded[i];
        if (c == u'\r' && i + 1 < loaded.size() && loaded[i + 1] == u'\n')
            c = loaded[++i];
        if (c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator ||
            c == QChar(0xFDD0) || c == QChar(0xFDD1))
            c = u'\n';
        if (at == text.size() || text[at] != c)
            return false;
    }
    return at == text.size();
}

TMDIChild::FieldBytes TMDIChild::unchangedBytes(Field f) const {
    const Baseline& b = m_baseline[f];
    if (!b.bytes || (!b.clean && (textLength(f) != b.shownLength || !showsBytes(f, fieldText(f)))))
        return {};
    return b.bytes;
}

TMDIChild::Content TMDIChild::fieldContent(Field f) const {
    const Baseline& b = m_baseline[f];
    if (b.bytes && b.clean)
        return {b.bytes, QString(), b.shownLength};
    Content c;
    c.text = fieldText(f);
    c.length = c.text.size();
    if (b.bytes && c.length == b.shownLength && showsBytes(f, c.text)) {
        c.unchanged = b.bytes;
        c.text.clear();
    }
    return c;
}

std::string TMDIChild::recipeText(Field f, const QString& text) {
    return recipeLineEnds(recipeField(f), utf8(text));
}

void TMDIChild::trackText(Field f) {
    std::string text = utf8(fieldText(f));
    m_cp1252[f].assign(text);
    if (f == Date)
        m_dateUtf8 = std::move(text);
}

bool TMDIChild::othersHoldInCp1252(Field without) const {
    for (int f = 0; f < FieldCount; ++f)
        if (f != without && !holdsInCp1252(Field(f)))
            return false;
    return true;
}

TextEncoding TMDIChild::writeEncoding(Field without) const {
    return larnowe::writeEncoding(encoding, othersHoldInCp1252(without));
}

EditContext TMDIChild::editContext(Field f) const {
    return {encoding, othersHoldInCp1252(f), m_dateUtf8};
}

bool TMDIChild::editAccepted(Field f, const QString& oldText, const QString& newText) const {
    return larnowe::editAccepted(recipeField(f), utf8(oldText), utf8(newText), editContext(f));
}

bool TMDIChild::insertAccepted(Field f, const QString& inserted) const {
    return larnowe::insertAccepted(utf8(inserted), editContext(f));
}

bool TMDIChild::isFieldModified(Field f) const {
    if (m_marked[std::size_t(f)])
        return true;
    if (auto* m = qobject_cast<QPlainTextEdit*>(fieldWidget(f)))
        return m->document()->isModified();
    return static_cast<QLineEdit*>(fieldWidget(f))->isModified();
}

void TMDIChild::clearModifiedMarks() {
    m_marked.fill(false);
    for (int f = 0; f < FieldCount; ++f) {
        if (auto* m = qobject_cast<QPlainTextEdit*>(fieldWidget(Field(f))))
            m->document()->setModified(false);
        else
            static_cast<QLineEdit*>(fieldWidget(Field(f)))->setModified(false);
    }
}

void TMDIChild::closeEvent(QCloseEvent* event) {
    if (!m_closed) {
        // A second close while the handler's boxes are up waits for their answer.
        if (m_asking) {
            event->ignore();
            return;
        }
        m_asking = true;
        const bool goes = !m_closeHandler || m_closeHandler(this);
        m_asking = false;
        if (!goes) {
            event->ignore();
            return;
        }
        m_closed = true;
    }
    event->accept();
    QMdiSubWindow::closeEvent(event);
}

} // namespace larnowe
