#pragma once

#include <vector>

class QMdiArea;

namespace larnowe {

class RecipeWindow;

// The recipe windows in activation order: the active one first.
using RecipeWindowOrder = std::vector<RecipeWindow*>;

// The Window commands: arrangements of the recipe windows inside the frame,
// and minimizing them all from the least recently active to the active one.
void cascadeRecipes(const RecipeWindowOrder& windows, QMdiArea& area);
void tileRecipesHorizontally(const RecipeWindowOrder& windows, QMdiArea& area);
void arrangeRecipeIcons(const RecipeWindowOrder& windows, QMdiArea& area);
void minimizeAllRecipes(const RecipeWindowOrder& windows);

} // namespace larnowe
