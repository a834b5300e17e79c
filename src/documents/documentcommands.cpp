#include "documents/documentcommands.h"

#include "documents/childwin.h"
#include "shell/mainform.h"

#include <vector>

namespace larnowe {

DocumentCommands::DocumentCommands(TMainForm& main) : m_main(main) {}
DocumentCommands::~DocumentCommands() = default;

void DocumentCommands::OpenRecipe() {}

bool DocumentCommands::SaveChanges(TMDIChild*) { return false; }

bool DocumentCommands::SaveAsChanges(TMDIChild*) { return false; }

void DocumentCommands::saveQuestion(TMDIChild*) {}

void DocumentCommands::CloseAllRecipes() {
    // Least recently active first. Closing changes the activation order, so
    // walk a snapshot of the list taken before the first close.
    std::vector<TMDIChild*> order;
    for (int i = m_main.recipeCount() - 1; i >= 0; --i)
        order.push_back(m_main.recipeAt(i));
    for (TMDIChild* child : order)
        child->close();
}

} // namespace larnowe
