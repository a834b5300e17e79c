#pragma once

#include <QString>
#include <functional>

namespace larnowe {

struct Platform;
class RecipeWindows;
class TMDIChild;

enum class SaveOutcome {
    Written,
    Cancelled, // no name was chosen: nothing was tried
    Failed     // the write failed, and the user has been told
};

// Open, Save, Save As, the save question and closing every recipe.
class DocumentCommands final {
public:
    DocumentCommands(const Platform& platform, RecipeWindows& windows);
    ~DocumentCommands();

    void OpenRecipe();
    // Both act on the target window and report whether the recipe was written.
    SaveOutcome SaveChanges(TMDIChild* target);
    SaveOutcome SaveAsChanges(TMDIChild* target);
    // Runs on every close of a recipe window. A save the user asked for that
    // fails keeps the window open, so the recipe can still go elsewhere:
    // false then, and the close does not go ahead.
    bool saveQuestion(TMDIChild* closing);
    // False when a window refused its close; the windows after it were not asked.
    bool CloseAllRecipes();

    // Told when a window's changes are settled: written to its file by a
    // save, or given up by a close that goes ahead.
    void setSettledHandler(std::function<void(TMDIChild*)> handler) {
        m_settled = std::move(handler);
    }

private:
    bool askToSave(TMDIChild* closing);

    const Platform& m_platform;
    RecipeWindows& m_windows;
    QString m_lastOpenPath; // proposed by the open dialog next time
    std::function<void(TMDIChild*)> m_settled;

    void settle(TMDIChild* window) const {
        if (m_settled)
            m_settled(window);
    }
};

} // namespace larnowe
