#include "shell/windowcommands.h"

#include "core/arrange.h"
#include "views/recipewindow.h"

#include <QMdiArea>
#include <QStyle>

namespace larnowe {

namespace {

// Open recipe windows that are shown normally or maximized, least recently
// active first.
std::vector<RecipeWindow*> arrangeable(const RecipeWindowOrder& windows, bool minimized) {
    std::vector<RecipeWindow*> out;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (!(*it)->isClosing() && (*it)->isMinimized() == minimized)
            out.push_back(*it);
    return out;
}

QRect toQRect(const Rect& r) {
    return QRect(r.x, r.y, r.w, r.h);
}

int titleBarHeight(const QWidget* w) {
    return w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
}

// Room the icons of minimized windows take at the bottom of the client area.
int iconStripHeight(const RecipeWindowOrder& windows, const QMdiArea& area) {
    const auto icons = arrangeable(windows, true);
    if (icons.empty())
        return 0;
    const QSize icon = icons.front()->minimumSizeHint();
    const int perRow = std::max(1, area.viewport()->width() / std::max(icon.width(), 1));
    const int rows = (int(icons.size()) + perRow - 1) / perRow;
    return rows * std::max(icon.height(), titleBarHeight(icons.front()));
}

void restoreIfMaximized(RecipeWindow* c) {
    if (c->isMaximized())
        c->showNormal();
}

} // namespace

void cascadeRecipes(const RecipeWindowOrder& recipes, QMdiArea& area) {
    const auto windows = arrangeable(recipes, false);
    if (windows.empty())
        return;
    std::vector<CascadeWindow> sizes;
    for (RecipeWindow* c : windows) {
        restoreIfMaximized(c);
        sizes.push_back({c->width(), c->height(), false});
    }
    const int titleBar = titleBarHeight(windows.front());
    CascadeRules rules;
    rules.step = titleBar;
    rules.minStep = std::max(titleBar / 3, 4);
    // Small enough to fit a restored main window, large enough for the title
    // bar's buttons and a line of the first field.
    rules.minW = std::max(windows.front()->minimumSizeHint().width(), 160);
    rules.minH = titleBar + 48;
    const QSize room = area.viewport()->size();
    const auto layout =
        cascadeLayout(sizes, room.width(), room.height() - iconStripHeight(recipes, area), rules);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        windows[i]->setGeometry(toQRect(*layout[i]));
        windows[i]->raise(); // the active window, last, ends in front
    }
}

void tileRecipesHorizontally(const RecipeWindowOrder& recipes, QMdiArea& area) {
    const auto windows = arrangeable(recipes, false);
    if (windows.empty())
        return;
    // A row keeps its title bar and a line of the first field in view.
    const int minRow = titleBarHeight(windows.front()) + 48;
    const QSize room = area.viewport()->size();
    const auto layout = tileHorizontalLayout(
        int(windows.size()), room.width(), room.height() - iconStripHeight(recipes, area), minRow);
    // The active window takes the top row, the least recently active the last.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        RecipeWindow* c = windows[windows.size() - 1 - i];
        restoreIfMaximized(c);
        c->setGeometry(toQRect(layout[i]));
    }
}

void arrangeRecipeIcons(const RecipeWindowOrder& recipes, QMdiArea& area) {
    const auto icons = arrangeable(recipes, true);
    if (icons.empty())
        return;
    const QSize icon = icons.front()->minimumSizeHint();
    const QSize room = area.viewport()->size();
    const auto layout = iconLayout(int(icons.size()), room.width(), room.height(), icon.width(),
                                   std::max(icon.height(), titleBarHeight(icons.front())));
    for (std::size_t i = 0; i < icons.size(); ++i)
        icons[i]->move(layout[i].x, layout[i].y);
}

void minimizeAllRecipes(const RecipeWindowOrder& recipes) {
    // Minimizing a window activates it, which reorders the list: walk the
    // order as it was when the command started.
    const RecipeWindowOrder order(recipes.rbegin(), recipes.rend());
    for (RecipeWindow* child : order) {
        if (!child->isMinimized() && !child->isClosing())
            child->showMinimized();
    }
}

} // namespace larnowe
