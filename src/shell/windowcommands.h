#pragma once

namespace larnowe {

class TMainForm;

// Arrangements of the recipe windows inside the frame.
void cascadeRecipes(TMainForm& main);
void tileRecipesHorizontally(TMainForm& main);
void arrangeRecipeIcons(TMainForm& main);

} // namespace larnowe
