#pragma once

#include <QString>

namespace larnowe {

struct Platform;
class RecipeWindows;
class TMDIChild;

// Open, Save, Save As, the save question and closing every recipe.
class DocumentCommands final {
public:
    DocumentCommands(const Platform& platform, RecipeWindows& windows);
    ~DocumentCommands();

    void OpenRecipe();
    // Both act on the target window and report whether the recipe was written.
    bool SaveChanges(TMDIChild* target);
    bool SaveAsChanges(TMDIChild* target);
    // Runs on every close of a recipe window.
    void saveQuestion(TMDIChild* closing);
    void CloseAllRecipes();

private:
    const Platform& m_platform;
    RecipeWindows& m_windows;
    QString m_lastOpenPath; // proposed by the open dialog next time
};

} // namespace larnowe
