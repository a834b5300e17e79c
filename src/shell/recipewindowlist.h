#pragma once

#include "documents/openrecipes.h"

#include <QObject>
#include <functional>
#include <vector>

class QMdiArea;

namespace larnowe {

class MessageBoxes;
class RecipeWindow;

// The open recipes and the windows that show them, in activation order
// (index 0 the active one) and in creation order (for the Window menu). The
// list owns each recipe; it goes when its window is destroyed. QMdiArea drops
// a closed window at once; here it counts until it is destroyed, and when the
// active one is destroyed the previously active open one is activated.
class RecipeWindowList final : public QObject, public OpenRecipes {
    Q_OBJECT
public:
    RecipeWindowList(QMdiArea& area, MessageBoxes& messages, QObject* parent = nullptr);
    ~RecipeWindowList() override;

    int count() const override { return int(m_recipes.size()); }
    RecipeDocument* at(int index) const override;
    RecipeDocument* active() const override;
    RecipeDocument* create(const QString& caption) override;
    bool close(RecipeDocument* recipe) override;

    // The windows, active first.
    const std::vector<RecipeWindow*>& windows() const { return m_recipes; }
    RecipeWindow* windowAt(int index) const;
    RecipeWindow* activeWindow() const;
    RecipeWindow* windowOf(const RecipeDocument* recipe) const;
    const std::vector<RecipeWindow*>& creationOrder() const { return m_creationOrder; }
    // Runs on every close of a recipe window, before it goes; false keeps it open.
    void setCloseHandler(std::function<bool(RecipeDocument*)> handler) {
        m_closeHandler = std::move(handler);
    }
    // From here on no window reports anything.
    void detach();

signals:
    // A window was created, destroyed or activated, or changed its caption.
    void changed();
    // A recipe was made, and its window is now the active one.
    void created(larnowe::RecipeDocument* recipe);

private:
    // False, and the window-limit message, when ten are open.
    bool checkRoom();
    void activated(RecipeWindow* window);
    void destroyed(QObject* window);

    QMdiArea& m_area;
    MessageBoxes& m_messages;
    std::function<bool(RecipeDocument*)> m_closeHandler;
    std::vector<RecipeWindow*> m_recipes;
    std::vector<RecipeWindow*> m_creationOrder;
};

} // namespace larnowe
