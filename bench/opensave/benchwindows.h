#pragma once

#include "documents/recipedocument.h"
#include "views/recipewindow.h"

#include <QFont>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QWidget>

namespace larnowe::bench {

// The program's side: a recipe shown in its window in a shown frame. The
// frame goes first and takes the window with it; the recipe outlives both.
struct ShownRecipe final {
    RecipeDocument recipe;
    QMdiArea area;
    RecipeWindow* window;

    ShownRecipe() {
        area.resize(600, 400);
        area.show();
        window = new RecipeWindow(recipe, &area);
        window->show();
    }
};

// The floor's memo: a bare QPlainTextEdit placed, sized, wrapped and lettered
// as a recipe window's Ingredients, in a shown window of the same size.
inline QPlainTextEdit* showBareMemo(QWidget& content) {
    QFont font = content.font();
    font.setPixelSize(13);
    content.setFont(font);
    content.resize(457, 350);
    auto* memo = new QPlainTextEdit(&content);
    memo->setGeometry(0, 64, 449, 89);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    content.show();
    return memo;
}

} // namespace larnowe::bench
