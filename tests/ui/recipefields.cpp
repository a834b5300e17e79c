/*
 * Converts recipes between file bytes, window texts and simulated input. Edits go straight to the
 * window's document, while type() sends key events to a widget.
 */
#include "recipefields.h"

#include <QApplication>
#include <QKeyEvent>

namespace larnowe::test {

QByteArray record(const QList<QByteArray>& five) {
    QByteArray out;
    // The terminator follows empty fields too: "ab" and "" give 2 + 2 + 0 + 2 = 6 bytes.
    for (const QByteArray& f : five)
        out += f + QByteArray(2, '\0');
    return out;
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

void fill(RecipeWindow* c, const Fields& five) {
    // The list is indexed by field number, so it must hold at least kRecipeFieldCount texts.
    for (int i = 0; i < kRecipeFieldCount; ++i)
        edit(c, Field(i), five[i]);
}

void type(QWidget* w, const QString& text) {
    w->setFocus();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane takes two units and must go in one event. At index
        // 0, n is 2, i moves to 1 and the loop's ++i to 2.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n - 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

} // namespace larnowe::test
