#include "shell/recipewindowlist.h"

#include "core/recipewindows.h"
#include "documents/childwin.h"
#include "platform/icons.h"
#include "platform/messages.h"

#include <QLineEdit>
#include <QMdiArea>
#include <algorithm>

namespace larnowe {

RecipeWindowList::RecipeWindowList(QMdiArea& area, MessageBoxes& messages, QObject* parent)
    : QObject(parent), m_area(area), m_messages(messages) {
    connect(&m_area, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* w) { activated(qobject_cast<TMDIChild*>(w)); });
}

RecipeWindowList::~RecipeWindowList() = default;

void RecipeWindowList::detach() {
    disconnect(&m_area, nullptr, this, nullptr);
    for (TMDIChild* child : m_recipes)
        disconnect(child, nullptr, this, nullptr);
    m_recipes.clear();
    m_creationOrder.clear();
}

TMDIChild* RecipeWindowList::at(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    return m_recipes[std::size_t(index)];
}

TMDIChild* RecipeWindowList::active() const {
    TMDIChild* first = at(0);
    return first && !first->isClosing() ? first : nullptr;
}

bool RecipeWindowList::create(const QString& caption) {
    if (!canCreateRecipeWindow(count())) {
        m_messages.error(QString::fromLatin1(kTooManyWindowsMessage));
        return false;
    }
    auto* child = new TMDIChild;
    child->setWindowTitle(caption);
    child->setWindowIcon(appIcon());
    child->setCloseHandler([this](TMDIChild* c) { return !m_closeHandler || m_closeHandler(c); });
    connect(child, &QObject::destroyed, this, &RecipeWindowList::destroyed);
    connect(child, &QWidget::windowTitleChanged, this, &RecipeWindowList::changed);
    m_recipes.insert(m_recipes.begin(), child);
    m_creationOrder.push_back(child);
    m_area.addSubWindow(child);
    child->show();
    m_area.setActiveSubWindow(child);
    child->Edit1->setFocus();
    activated(child);
    emit created(child);
    return true;
}

void RecipeWindowList::activated(TMDIChild* child) {
    if (child) {
        auto it = std::find(m_recipes.begin(), m_recipes.end(), child);
        if (it != m_recipes.end())
            std::rotate(m_recipes.begin(), it, it + 1);
    }
    emit changed();
}

void RecipeWindowList::destroyed(QObject* object) {
    // The object is already half destroyed: compare addresses as QObject*,
    // never cast it back down.
    const auto same = [object](TMDIChild* c) { return static_cast<QObject*>(c) == object; };
    const bool wasActive = !m_recipes.empty() && same(m_recipes.front());
    std::erase_if(m_recipes, same);
    std::erase_if(m_creationOrder, same);
    if (wasActive) {
        // Hand activation to the previously active window that is still open.
        for (TMDIChild* next : m_recipes) {
            if (!next->isClosing()) {
                m_area.setActiveSubWindow(next);
                break;
            }
        }
    }
    emit changed();
}

} // namespace larnowe
