#pragma once

#include "core/printout.h"
#include "core/recipefields.h"

namespace larnowe {

class MessageBoxes;
class PrintService;
class OpenRecipes;
class RecipeDocument;
struct PrintSettings;

// The recipe's fields as they stand, unsaved edits included, with CR LF between the lines of
// the multi-line fields; a field still as loaded keeps the line ends of its bytes.
RecipeFields printedRecipe(const RecipeDocument& recipe);

// Print and Printer Setup.
//
// A job lets the event loop run while it spools, so the command copies the
// recipe and the print settings before the first copy (closing the window
// meanwhile cannot reach the job) and refuses to start a second command, which
// would reconfigure the printer under the running job, until it is done.
class PrintCommands final {
public:
    // service may be null (no printing at all); settings are read at each Print.
    PrintCommands(PrintService* service, MessageBoxes& messages, const OpenRecipes& recipes,
                  const PrintSettings& settings);

    void print();
    void printerSetup();

private:
    bool refuseWhileBusy();
    const RecipeDocument* wholeRecipe() const;

    PrintService* m_service;
    MessageBoxes& m_messages;
    const OpenRecipes& m_recipes;
    const PrintSettings& m_settings;
    bool m_busy = false;
};

} // namespace larnowe
