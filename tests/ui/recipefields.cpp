/*
 * Builds the bytes of a recipe file, reads and changes the fields of recipe windows, and drives
 * text widgets with key events. edit() and fill() go straight to the document, while type() and
 * press() send events to a widget, so its own key handling is exercised. makeRandomEdits() mixes
 * those key events with pastes, undo and redo, draws its choices from one seeded generator and
 * hands control to the caller's check after each step.
 */
#include "recipefields.h"

#include "documents/recipefile.h"
#include "platform/posixfiles.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

namespace larnowe::test {

// record({"", "A", "", "", ""}) gives 11 bytes: the A and five pairs of NULs.
QByteArray record(const QList<QByteArray>& five) {
    QByteArray out;
    for (const QByteArray& f : five)
        out += f + QByteArray(2, '\0');
    return out;
}

// A failed open stops at the &&, so the missing file is never moved from.
bool loadFile(RecipeDocument& recipe, const QString& path) {
    PosixFileSystem files;
    Result<std::unique_ptr<ReadableFile>> file = files.openRead(path);
    return file && loadRecipe(recipe, std::move(*file)).kind == LoadOutcome::Loaded;
}

Fields fieldsOf(const RecipeWindow* c) {
    Fields out;
    for (const RecipeField f : kRecipeFieldOrder)
        out << c->document()->fieldText(f);
    return out;
}

bool anyModified(const RecipeWindow* c) {
    return c->document()->isModified();
}

void edit(RecipeWindow* c, Field f, const QString& text) {
    c->document()->setFieldText(f, text);
    c->document()->markModified(f);
}

// Marks all five fields modified, empty ones too. The list must hold five texts, as the index is
// not checked.
void fill(RecipeWindow* c, const Fields& five) {
    for (int i = 0; i < kRecipeFieldCount; ++i)
        edit(c, Field(i), five[i]);
}

void type(QWidget* w, const QString& text) {
    w->setFocus();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair travels as one key event of two code units; a high surrogate at the
        // very end goes alone.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n - 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

namespace {

void press(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    w->setFocus();
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(w, &down);
    QApplication::sendEvent(w, &up);
}

} // namespace

void makeRandomEdits(const RandomEdits& edits, unsigned seed, int steps,
                     const std::function<bool(int step)>& after) {
    std::mt19937 rng(seed);
    // Both ends are included, so a list of n entries needs pick(n - 1), and edits.pieces must not
    // be empty.
    const std::function<int(int)> pick = [&rng](int n) {
        return std::uniform_int_distribution<int>(0, n)(rng);
    };
    const auto piece = [&] { return edits.pieces[pick(int(edits.pieces.size()) - 1)]; };
    QPlainTextEdit* memo = edits.memo;
    // Where the user can put the cursor: never inside a surrogate pair.
    const auto boundary = [memo](int position) {
        const QString text = memo->document()->toRawText();
        return position > 0 && position < text.size() && text[position].isLowSurrogate()
                   ? position - 1
                   : position;
    };
    for (int step = 0; step < steps; ++step) {
        QTextCursor cursor = memo->textCursor();
        // The count includes the final paragraph separator, which no cursor can pass; an empty
        // memo gives 0.
        const int size = memo->document()->characterCount() - 1;
        cursor.setPosition(boundary(pick(size)));
        // One step in three selects: up to four code units, cut off at the end of the text.
        if (pick(2) == 0)
            cursor.setPosition(boundary(std::min(size, cursor.position() + pick(4))),
                               QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
        if (edits.line) {
            const QString text = edits.line->text();
            int at = pick(int(text.size()));
            if (at > 0 && at < text.size() && text[at].isLowSurrogate())
                --at;
            edits.line->setCursorPosition(at);
        }
        // Thirteen values for eleven cases: 11 and 12 both fall to typing in the memo. Without a
        // line edit, 7 to 9 change nothing but still count as a step.
        switch (pick(12)) {
        case 0:
            press(memo, Qt::Key_Return);
            break;
        case 1:
            press(memo, Qt::Key_Return, Qt::ShiftModifier); // a line break inside the block
            break;
        case 2:
            press(memo, Qt::Key_Backspace);
            break;
        case 3:
            press(memo, Qt::Key_Delete);
            break;
        case 4:
            QApplication::clipboard()->setText(piece() + QStringLiteral("\nxy\n") + piece());
            memo->paste();
            break;
        case 5:
            memo->undo();
            break;
        case 6:
            memo->redo();
            break;
        case 7:
            if (edits.line)
                type(edits.line, piece());
            break;
        case 8:
            if (edits.line)
                press(edits.line, Qt::Key_Backspace);
            break;
        case 9:
            if (edits.line)
                edits.line->undo();
            break;
        case 10:
            if (edits.other)
                edits.other(pick);
            break;
        default:
            type(memo, piece());
            break;
        }
        if (!after(step))
            return;
    }
}

} // namespace larnowe::test
