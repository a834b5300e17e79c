#pragma once

class QMdiArea;

namespace larnowe {

class RecipeWindows;

// The Window commands: arrangements of the recipe windows inside the frame,
// and minimizing them all from the least recently active to the active one.
void cascadeRecipes(const RecipeWindows& windows, QMdiArea& area);
void tileRecipesHorizontally(const RecipeWindows& windows, QMdiArea& area);
void arrangeRecipeIcons(const RecipeWindows& windows, QMdiArea& area);
void minimizeAllRecipes(const RecipeWindows& windows);

} // namespace larnowe
