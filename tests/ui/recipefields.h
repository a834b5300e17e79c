#pragma once

// Recipes as the UI tests handle them: the bytes of a file, the five texts of
// a window, and edits and typing as a user makes them.

#include "documents/recipedocument.h"
#include "views/recipewindow.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QStringList>

Q_DECLARE_METATYPE(larnowe::RecipeField)

namespace larnowe::test {

using Field = RecipeField;
using Fields = QStringList; // the five texts in file order

// A recipe file: each of the five fields followed by two NULs.
QByteArray record(const QList<QByteArray>& five);

Fields fieldsOf(const RecipeWindow* c);
bool anyModified(const RecipeWindow* c);

// An edit as the user would leave it: new text, modified mark set.
void edit(RecipeWindow* c, Field f, const QString& text);
void fill(RecipeWindow* c, const Fields& five);

// Types text as key presses, one character (code point) at a time; unlike
// QTest::keyClicks it takes any character.
void type(QWidget* w, const QString& text);

} // namespace larnowe::test
