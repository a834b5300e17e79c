#pragma once

#include "core/printsettings.h"
#include "core/printstream.h"

#include <string>

namespace larnowe {

// The five fields of a recipe as they stand in its window: UTF-8, multi-line
// fields with CR LF between lines.
struct PrintedRecipe final {
    std::string date;
    std::string name;
    std::string ingredients;
    std::string directions;
    std::string from;
};

// Prints one copy onto an open stream: sets face and colour, then writes the
// title line, "Ingredients: " with the ingredients, and "Directions: " with the
// directions, each row in its own size and style. Opening and closing the
// stream, and so the job, is the caller's.
void printRecipeCopy(PrinterTextStream& stream, const PrintSettings& settings,
                     const PrintedRecipe& recipe);

} // namespace larnowe
