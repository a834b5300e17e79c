#pragma once

#include <QString>

namespace larnowe {

class TMainForm;
class TMDIChild;

// Open, Save, Save As, the save question and closing every recipe.
class DocumentCommands final {
public:
    explicit DocumentCommands(TMainForm& main);
    ~DocumentCommands();

    void OpenRecipe();
    // Both act on the target window and report whether the recipe was written.
    bool SaveChanges(TMDIChild* target);
    bool SaveAsChanges(TMDIChild* target);
    // Runs on every close of a recipe window.
    void saveQuestion(TMDIChild* closing);
    void CloseAllRecipes();

private:
    TMainForm& m_main;
    QString m_lastOpenPath; // proposed by the open dialog next time
};

} // namespace larnowe
