#pragma once

#include "core/printsettings.h"
#include "core/printstream.h"
#include "core/recipefields.h"

namespace larnowe {

// Prints one copy of a recipe onto an open stream. The fields are the text as
// it stands in the window: UTF-8, CR LF between the lines of the multi-line
// ones. Sets face and colour, then writes the title line, "Ingredients: " with
// the ingredients, and "Directions: " with the directions, each row in its own
// size and style. Opening and closing the stream, and so the job, is the
// caller's.
void printRecipeCopy(PrinterTextStream& stream, const PrintSettings& settings,
                     const RecipeFields& recipe);

} // namespace larnowe
