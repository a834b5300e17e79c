#pragma once

#include "documents/recipewindows.h"

#include <QObject>
#include <functional>
#include <vector>

class QMdiArea;

namespace larnowe {

class MessageBoxes;

// The recipe windows of the main window's frame, in activation order (index 0
// the active one) and in creation order (for the Window menu). QMdiArea drops
// a closed window at once; here it counts until it is destroyed, and when the
// active one is destroyed the previously active open one is activated.
class RecipeWindowList final : public QObject, public RecipeWindows {
    Q_OBJECT
public:
    RecipeWindowList(QMdiArea& area, MessageBoxes& messages, QObject* parent = nullptr);
    ~RecipeWindowList() override;

    int count() const override { return int(m_recipes.size()); }
    TMDIChild* at(int index) const override;
    TMDIChild* active() const override;
    bool create(const QString& caption) override;

    const std::vector<TMDIChild*>& creationOrder() const { return m_creationOrder; }
    // Runs on every close of a recipe window, before it goes; false keeps it open.
    void setCloseHandler(std::function<bool(TMDIChild*)> handler) {
        m_closeHandler = std::move(handler);
    }
    // From here on no window reports anything.
    void detach();

signals:
    // A window was created, destroyed or activated, or changed its caption.
    void changed();
    // A window was made, and is now the active one.
    void created(TMDIChild* window);

private:
    void activated(TMDIChild* child);
    void destroyed(QObject* child);

    QMdiArea& m_area;
    MessageBoxes& m_messages;
    std::function<bool(TMDIChild*)> m_closeHandler;
    std::vector<TMDIChild*> m_recipes;
    std::vector<TMDIChild*> m_creationOrder;
};

} // namespace larnowe
