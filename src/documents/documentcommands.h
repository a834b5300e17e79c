#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace larnowe {

struct Platform;
class OpenRecipes;
class RecipeDocument;
class RecipeLoader;
class ReadableFile;
struct LoadOutcome;

enum class SaveOutcome {
    Written,
    Cancelled, // no name was chosen: nothing was tried
    Failed     // the write failed, and the user has been told
};

// Open, Save, Save As, the save question and closing every recipe.
class DocumentCommands final {
public:
    DocumentCommands(const Platform& platform, OpenRecipes& recipes);
    ~DocumentCommands();

    // A recipe file larger than this opens without holding up the event
    // loop, its window there from the start and taking edits once the recipe
    // is whole; a smaller one opens at once.
    static constexpr qint64 kOpenInBackgroundBytes = 512 * 1024;

    void openRecipe();
    // Gives up the opens still under way and closes their windows.
    void cancelOpening();
    // Both act on the target recipe and report whether it was written.
    SaveOutcome save(RecipeDocument* target);
    SaveOutcome saveAs(RecipeDocument* target);
    // Runs on every close of a recipe window. A save the user asked for that
    // fails keeps the window open, so the recipe can still go elsewhere:
    // false then, and the close does not go ahead.
    bool saveQuestion(RecipeDocument* closing);
    // False when a window refused its close; the windows after it were not asked.
    bool closeAll();

    // Told when a recipe's changes are settled: written to its file by a
    // save, or given up by a close that goes ahead.
    void setSettledHandler(std::function<void(RecipeDocument*)> handler) {
        m_settled = std::move(handler);
    }

private:
    bool askToSave(RecipeDocument& closing);
    std::unique_ptr<ReadableFile> openWithRetry(const QString& path);
    void openInBackground(std::unique_ptr<ReadableFile> file, RecipeDocument& recipe);
    void filled(RecipeLoader* loader);
    void finishOpen(const QPointer<RecipeDocument>& recipe, const LoadOutcome& loaded);
    void dropLoader(RecipeLoader* loader);

    const Platform& m_platform;
    OpenRecipes& m_recipes;
    QString m_lastOpenPath; // proposed by the open dialog next time
    std::function<void(RecipeDocument*)> m_settled;
    std::vector<std::unique_ptr<RecipeLoader>> m_loading;

    void settle(RecipeDocument* recipe) const {
        if (m_settled)
            m_settled(recipe);
    }
};

} // namespace larnowe
