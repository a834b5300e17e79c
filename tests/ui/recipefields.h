#pragma once

// Recipes as the UI tests handle them: the bytes of a file, the five texts of
// a window, and edits and typing as a user makes them.

#include "documents/recipedocument.h"
#include "views/recipewindow.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <functional>
#include <random>

class QLineEdit;
class QPlainTextEdit;

Q_DECLARE_METATYPE(larnowe::RecipeField)

namespace larnowe::test {

using Field = RecipeField;
using Fields = QStringList; // the five texts in file order

// A recipe file: each of the five fields followed by two NULs.
QByteArray record(const QList<QByteArray>& five);

// Fills a just-created recipe from the file at path as a small recipe's Open
// does; false when the file does not open or is not wholly read.
bool loadFile(RecipeDocument& recipe, const QString& path);

Fields fieldsOf(const RecipeWindow* c);
bool anyModified(const RecipeWindow* c);

// An edit as the user would leave it: new text, modified mark set.
void edit(RecipeWindow* c, Field f, const QString& text);
void fill(RecipeWindow* c, const Fields& five);

// Types text as key presses, one character (code point) at a time; unlike
// QTest::keyClicks it takes any character.
void type(QWidget* w, const QString& text);

// Random edits as a user makes them, the same for a seed: in the memo, a
// selection of a few characters (never splitting a surrogate pair), then
// typing, Return, Shift+Return, Backspace, Delete, a paste, undo or redo; in
// the line, when there is one, typing, Backspace or undo at a random place;
// and, when given, the test's own kind of edit.
struct RandomEdits {
    QPlainTextEdit* memo = nullptr;
    QLineEdit* line = nullptr;
    QStringList pieces; // what typing and pastes put in
    std::function<void(const std::function<int(int)>& pick)> other;
};
// Makes `steps` edits, calling after(step) after each; it returns false to stop.
void makeRandomEdits(const RandomEdits& edits, unsigned seed, int steps,
                     const std::function<bool(int step)>& after);

} // namespace larnowe::test
