/*
 * Turns one recipe into a run of font changes and writes; the stream keeps each setting until it
 * is changed, so each write prints in what was set last.
 */
#include "core/printout.h"

namespace larnowe {

void printRecipeCopy(PrinterTextStream& stream, const PrintSettings& settings,
                     const RecipeFields& recipe) {
    const FontStyle plain;
    stream.setFontName(settings.PrintFontName);
    stream.setFontColor(settings.PrintFontColor);

    // With the default size of 12 the title row prints at 14 points.
    stream.setFontSize(settings.PrintFontSize + 2);
    stream.setFontStyle(settings.PrintTitleStyle);
    stream.writeLine(recipe.name + " (" + recipe.date + ") from: " + recipe.from);

    stream.setFontSize(settings.PrintFontSize);
    stream.write("Ingredients: ");

    stream.setFontStyle(plain);
    stream.writeLine(recipe.ingredients);

    stream.setFontStyle(settings.PrintTitleStyle);
    stream.write("Directions: ");

    stream.setFontStyle(plain);
    stream.write(recipe.directions + "   ");
}

} // namespace larnowe
