#include "documents/childwin.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QValidator>

namespace larnowe {

namespace {

// Typing may not grow a field beyond its limit, but text the program put
// there (a loaded recipe) is never cut and can still be shortened.
class LengthLimit final : public QValidator {
public:
    LengthLimit(QLineEdit* edit, int limit) : QValidator(edit), m_edit(edit), m_limit(limit) {}
    State validate(QString& input, int&) const override {
        const auto n = input.size();
        return n <= m_limit || n <= m_edit->text().size() ? Acceptable : Invalid;
    }

private:
    QLineEdit* m_edit;
    int m_limit;
};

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

    Edit1 = makeLineEdit(content, "Edit1", 25);
    Edit1->setGeometry(48, 8, 113, 24);
    Edit2 = makeLineEdit(content, "Edit2", 250);
    Edit2->setGeometry(264, 8, 185, 24);
    Memo1 = makeMemo(content, "Memo1");
    Memo1->setGeometry(0, 64, 449, 89);
    Memo2 = makeMemo(content, "Memo2");
    Memo2->setGeometry(0, 184, 449, 129);
    Edit3 = makeLineEdit(content, "Edit3", -1);
    Edit3->setGeometry(104, 320, 345, 24);

    label("Label1", "Date:", 0, 8, 34, 16, Edit1);
    label("Label4", "Recipe Name:", 168, 8, 91, 16, Edit2);
    label("Label2", "Ingredients:", 0, 40, 77, 16, Memo1);
    label("Label3", "Directions:", 0, 160, 70, 16, Memo2);
    label("Label5", "Recipe From:", 8, 328, 86, 16, Edit3);

    Edit1->setAccessibleName("Date");
    Edit2->setAccessibleName("Recipe Name");
    Memo1->setAccessibleName("Ingredients");
    Memo2->setAccessibleName("Directions");
    Edit3->setAccessibleName("Recipe From");

    setTabOrder(Edit1, Memo1);
    setTabOrder(Memo1, Memo2);
    setTabOrder(Memo2, Edit2);
    setTabOrder(Edit2, Edit3);

    m_scroll->setWidget(content);
    setWidget(m_scroll);
    resize(475, 221);
}

TMDIChild::~TMDIChild() = default;

QLineEdit* TMDIChild::makeLineEdit(QWidget* parent, const char* name, int limit) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (limit > 0)
        e->setValidator(new LengthLimit(e, limit));
    return e;
}

QPlainTextEdit* TMDIChild::makeMemo(QWidget* parent, const char* name) {
    auto* m = new QPlainTextEdit(parent);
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
    if (auto* m = qobject_cast<QPlainTextEdit*>(fieldWidget(f)))
        return m->toPlainText();
    return static_cast<QLineEdit*>(fieldWidget(f))->text();
}

void TMDIChild::setFieldText(Field f, const QString& text) {
    if (auto* m = qobject_cast<QPlainTextEdit*>(fieldWidget(f))) {
        m->setPlainText(text);
        m->document()->setModified(false);
        return;
    }
    auto* e = static_cast<QLineEdit*>(fieldWidget(f));
    e->setText(text);
    e->setModified(false);
}

bool TMDIChild::isFieldModified(Field f) const {
    if (auto* m = qobject_cast<QPlainTextEdit*>(fieldWidget(f)))
        return m->document()->isModified();
    return static_cast<QLineEdit*>(fieldWidget(f))->isModified();
}

void TMDIChild::clearModifiedMarks() {
    for (int f = 0; f < FieldCount; ++f) {
        if (auto* m = qobject_cast<QPlainTextEdit*>(fieldWidget(Field(f))))
            m->document()->setModified(false);
        else
            static_cast<QLineEdit*>(fieldWidget(Field(f)))->setModified(false);
    }
}

void TMDIChild::closeEvent(QCloseEvent* event) {
    if (!m_closed) {
        m_closed = true;
        if (m_closeHandler)
            m_closeHandler(this);
        emit closing(this);
    }
    event->accept();
    QMdiSubWindow::closeEvent(event);
}

} // namespace larnowe
