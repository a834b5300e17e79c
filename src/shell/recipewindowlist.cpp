/*
 * Keeps the recipe windows in two lists, one reordered at each activation and one in order of
 * making. create() enters a new window in both, then shows it; the frame's activation signal leads
 * to activated(), which moves the window to the front. Closing asks the installed handler first,
 * but the entry stays until the window object is destroyed or detach() empties the lists.
 * Listeners follow all this through changed().
 */
#include "shell/recipewindowlist.h"

#include "core/recipewindows.h"
#include "documents/recipedocument.h"
#include "platform/icons.h"
#include "platform/messages.h"
#include "views/recipewindow.h"

#include <QMdiArea>
#include <algorithm>

namespace larnowe {

RecipeWindowList::RecipeWindowList(QMdiArea& area, MessageBoxes& messages, QObject* parent)
    : QObject(parent), m_area(area), m_messages(messages) {
    connect(&m_area, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* w) { activated(qobject_cast<RecipeWindow*>(w)); });
}

RecipeWindowList::~RecipeWindowList() = default;

void RecipeWindowList::detach() {
    // Cuts only the connections to this list. The one that deletes a recipe along with its window
    // has the recipe as its receiver, so it stays in force.
    disconnect(&m_area, nullptr, this, nullptr);
    for (RecipeWindow* window : m_recipes)
        disconnect(window, nullptr, this, nullptr);
    m_recipes.clear();
    m_creationOrder.clear();
}

RecipeWindow* RecipeWindowList::windowAt(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    return m_recipes[std::size_t(index)];
}

RecipeWindow* RecipeWindowList::activeWindow() const {
    // While the front window is closing the result is null, not the next window in line; that one
    // takes over in destroyed().
    RecipeWindow* first = windowAt(0);
    return first && !first->isClosing() ? first : nullptr;
}

RecipeWindow* RecipeWindowList::windowOf(const RecipeDocument* recipe) const {
    const auto it = std::find_if(m_recipes.begin(), m_recipes.end(),
                                 [recipe](RecipeWindow* w) { return w->document() == recipe; });
    return it == m_recipes.end() ? nullptr : *it;
}

RecipeDocument* RecipeWindowList::at(int index) const {
    RecipeWindow* window = windowAt(index);
    return window ? window->document() : nullptr;
}

RecipeDocument* RecipeWindowList::active() const {
    RecipeWindow* window = activeWindow();
    return window ? window->document() : nullptr;
}

RecipeDocument* RecipeWindowList::create(const QString& caption) {
    if (!checkRoom())
        return nullptr;
    auto* recipe = new RecipeDocument(this);
    recipe->setCaption(caption);
    auto* window = new RecipeWindow(*recipe);
    window->setWindowIcon(appIcon());
    // m_closeHandler is read at each close, so a handler set later also covers windows already
    // made. With none set, the close is allowed.
    window->setCloseHandler(
        [this](RecipeDocument* closing) { return !m_closeHandler || m_closeHandler(closing); });
    // The recipe goes with its window, which is the frame's.
    connect(window, &QObject::destroyed, recipe, [recipe] { delete recipe; });
    connect(window, &QObject::destroyed, this, &RecipeWindowList::destroyed);
    connect(window, &QWidget::windowTitleChanged, this, &RecipeWindowList::changed);
    // Entered before the window joins the frame, so that activated() can find it when the frame
    // reports the activation.
    m_recipes.insert(m_recipes.begin(), window);
    m_creationOrder.push_back(window);
    m_area.addSubWindow(window);
    window->show();
    m_area.setActiveSubWindow(window);
    window->fieldWidget(RecipeField::Date)->setFocus();
    activated(window);
    emit created(recipe);
    return recipe;
}

bool RecipeWindowList::checkRoom() {
    if (canCreateRecipeWindow(count()))
        return true;
    m_messages.error(QString::fromLatin1(kTooManyWindowsMessage));
    return false;
}

bool RecipeWindowList::close(RecipeDocument* recipe) {
    RecipeWindow* window = windowOf(recipe);
    return !window || window->close();
}

void RecipeWindowList::activated(RecipeWindow* window) {
    if (window) {
        auto it = std::find(m_recipes.begin(), m_recipes.end(), window);
        // With A, B, C in the list, activating C gives C, A, B: the others keep their order, which
        // destroyed() relies on to find the previously active window.
        if (it != m_recipes.end())
            std::rotate(m_recipes.begin(), it, it + 1);
    }
    emit changed();
}

void RecipeWindowList::destroyed(QObject* object) {
    // The object is already half destroyed: compare addresses as QObject*,
    // never cast it back down.
    const auto same = [object](RecipeWindow* w) { return static_cast<QObject*>(w) == object; };
    const bool wasActive = !m_recipes.empty() && same(m_recipes.front());
    std::erase_if(m_recipes, same);
    std::erase_if(m_creationOrder, same);
    if (wasActive) {
        // Hand activation to the previously active window that is still open.
        for (RecipeWindow* next : m_recipes) {
            if (!next->isClosing()) {
                // This can come back through activated() and reorder m_recipes, so the loop ends
                // right after it.
                m_area.setActiveSubWindow(next);
                break;
            }
        }
    }
    emit changed();
}

} // namespace larnowe
