#include "printing/printcommands.h"

#include "core/printstream.h"
#include "core/textcodec.h"
#include "documents/openrecipes.h"
#include "documents/recipedocument.h"
#include "platform/messages.h"
#include "platform/printservice.h"

#include <memory>
#include <optional>

namespace larnowe {

namespace {

const QString kNoDefaultPrinter = QStringLiteral("There is no default printer currently selected");
const QString kPrinterError =
    QStringLiteral("Printer error!  Please fix the problem and try this operation again.");

// Holds the flag for as long as a command runs, on every way out.
class BusyScope final {
public:
    explicit BusyScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BusyScope() { m_flag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_flag;
};

// An unchanged field prints the text of the bytes it was loaded from, line
// ends as they are: the memos show a lone CR as a line break, which the
// printer text stream does not make of it.
std::string fieldForPrinting(const RecipeDocument& recipe, RecipeField field) {
    const RecipeDocument::Content content = recipe.fieldContent(field);
    if (content.unchanged)
        return decodeForDisplay(*content.unchanged, recipe.encoding());
    return RecipeDocument::recipeText(field, content.text);
}

} // namespace

RecipeFields printedRecipe(const RecipeDocument& recipe) {
    RecipeFields printed;
    for (const RecipeField f : kRecipeFieldOrder)
        fieldAt(printed, f) = fieldForPrinting(recipe, f);
    return printed;
}

PrintCommands::PrintCommands(PrintService* service, MessageBoxes& messages,
                             const OpenRecipes& recipes, const PrintSettings& settings)
    : m_service(service), m_messages(messages), m_recipes(recipes), m_settings(settings) {}

// A command started while a job spools finds the printer busy with it.
bool PrintCommands::refuseWhileBusy() {
    if (!m_busy)
        return false;
    m_messages.error(kPrinterError);
    return true;
}

// A recipe whose text is still going in would print cut short: Print waits
// for the text, as it would for a window that is not there.
const RecipeDocument* PrintCommands::wholeRecipe() const {
    const RecipeDocument* active = m_recipes.active();
    return active && !active->isLoading() ? active : nullptr;
}

void PrintCommands::print() {
    PrintService* service = m_service;
    if (!wholeRecipe() || !service || refuseWhileBusy())
        return;
    const BusyScope busy(m_busy);
    MessageBoxes& messages = m_messages;
    if (!service->hasDefaultPrinter()) {
        messages.generalError(kNoDefaultPrinter);
        return;
    }
    const std::optional<int> copies = service->runPrintDialog();
    if (!copies)
        return;
    const RecipeDocument* active = wholeRecipe();
    if (!active)
        return;
    const RecipeFields recipe = printedRecipe(*active);
    const PrintSettings settings = m_settings;
    for (int copy = 0; copy < *copies; ++copy) {
        const std::unique_ptr<PrintSurface> surface = service->makeSurface();
        if (!surface) {
            messages.error(kPrinterError);
            return;
        }
        PrinterTextStream stream(*surface);
        if (!stream.open()) {
            messages.error(kPrinterError);
            return;
        }
        printRecipeCopy(stream, settings, recipe);
        stream.close();
    }
}

void PrintCommands::printerSetup() {
    PrintService* service = m_service;
    if (!service || refuseWhileBusy())
        return;
    const BusyScope busy(m_busy);
    if (!service->hasDefaultPrinter()) {
        m_messages.generalError(kNoDefaultPrinter);
        return;
    }
    service->runSetupDialog();
}

} // namespace larnowe
