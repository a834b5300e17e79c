#include "shell/windowcommands.h"

#include "core/arrange.h"
#include "documents/childwin.h"
#include "shell/mainform.h"

#include <QMdiArea>
#include <QStyle>

namespace larnowe {

namespace {

// Open recipe windows that are shown normally or maximized, least recently
// active first.
std::vector<TMDIChild*> arrangeable(TMainForm& main, bool minimized) {
    std::vector<TMDIChild*> out;
    for (int i = main.recipeCount() - 1; i >= 0; --i) {
        TMDIChild* c = main.recipeAt(i);
        if (c && !c->isClosing() && c->isMinimized() == minimized)
            out.push_back(c);
    }
    return out;
}

QRect toQRect(const Rect& r) {
    return QRect(r.x, r.y, r.w, r.h);
}

int titleBarHeight(const QWidget* w) {
    return w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
}

// Room the icons of minimized windows take at the bottom of the client area.
int iconStripHeight(TMainForm& main) {
    const auto icons = arrangeable(main, true);
    if (icons.empty())
        return 0;
    const QSize icon = icons.front()->minimumSizeHint();
    const int perRow = std::max(1, main.mdiArea()->viewport()->width() / std::max(icon.width(), 1));
    const int rows = (int(icons.size()) + perRow - 1) / perRow;
    return rows * std::max(icon.height(), titleBarHeight(icons.front()));
}

void restoreIfMaximized(TMDIChild* c) {
    if (c->isMaximized())
        c->showNormal();
}

} // namespace

void cascadeRecipes(TMainForm& main) {
    const auto windows = arrangeable(main, false);
    if (windows.empty())
        return;
    std::vector<CascadeWindow> sizes;
    for (TMDIChild* c : windows) {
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
    const QSize area = main.mdiArea()->viewport()->size();
    const auto layout =
        cascadeLayout(sizes, area.width(), area.height() - iconStripHeight(main), rules);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        windows[i]->setGeometry(toQRect(*layout[i]));
        windows[i]->raise(); // the active window, last, ends in front
    }
}

void tileRecipesHorizontally(TMainForm& main) {
    const auto windows = arrangeable(main, false);
    if (windows.empty())
        return;
    // A row keeps its title bar and a line of the first field in view.
    const int minRow = titleBarHeight(windows.front()) + 48;
    const QSize area = main.mdiArea()->viewport()->size();
    const auto layout = tileHorizontalLayout(int(windows.size()), area.width(),
                                             area.height() - iconStripHeight(main), minRow);
    // The active window takes the top row, the least recently active the last.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        TMDIChild* c = windows[windows.size() - 1 - i];
        restoreIfMaximized(c);
        c->setGeometry(toQRect(layout[i]));
    }
}

void arrangeRecipeIcons(TMainForm& main) {
    const auto icons = arrangeable(main, true);
    if (icons.empty())
        return;
    const QSize icon = icons.front()->minimumSizeHint();
    const QSize area = main.mdiArea()->viewport()->size();
    const auto layout = iconLayout(int(icons.size()), area.width(), area.height(), icon.width(),
                                   std::max(icon.height(), titleBarHeight(icons.front())));
    for (std::size_t i = 0; i < icons.size(); ++i)
        icons[i]->move(layout[i].x, layout[i].y);
}

} // namespace larnowe
