/*
 * Prints a recipe as styled runs of text; each font setting lasts until replaced, so it must
 * precede its text.
 */
#include "core/printout.h"

namespace larnowe {

void printRecipeCopy(PrinterTextStream& stream, const PrintSettings& settings,
                     const RecipeFields& recipe) {
    const FontStyle plain;
    stream.setFontName(settings.fontName);
    stream.setFontColor(settings.colour);

    // A settings size of 12 gives a 14-point title.
    stream.setFontSize(settings.size + 2);
    stream.setFontStyle(settings.titleStyle);
    stream.writeLine(recipe.name + " (" + recipe.date + ") from: " + recipe.from);

    stream.setFontSize(settings.size);
    // No line end, so the ingredients start on the label's row.
    stream.write("Ingredients: ");

    stream.setFontStyle(plain);
    stream.writeLine(recipe.ingredients);

    stream.setFontStyle(settings.titleStyle);
    stream.write("Directions: ");

    stream.setFontStyle(plain);
    // No line end here either: a further write would continue after the spaces.
    stream.write(recipe.directions + "   ");
}

} // namespace larnowe
