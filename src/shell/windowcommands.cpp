#include "shell/windowcommands.h"

#include "shell/mainform.h"

#include <QMdiArea>

namespace larnowe {

void cascadeRecipes(TMainForm& main) { main.mdiArea()->cascadeSubWindows(); }
void tileRecipesHorizontally(TMainForm& main) { main.mdiArea()->tileSubWindows(); }
void arrangeRecipeIcons(TMainForm&) {}

} // namespace larnowe
