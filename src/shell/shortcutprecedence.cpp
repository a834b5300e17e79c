/*
 * Watches the application's ShortcutOverride events and, for a key pressed inside a recipe window,
 * stops the event when an enabled action of the main window has that shortcut, before the field
 * can claim the key.
 */
#include "shell/shortcutprecedence.h"

#include "views/recipewindow.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace larnowe {

ShortcutPrecedence::ShortcutPrecedence(QWidget* mainWindow)
    : QObject(mainWindow), m_main(mainWindow) {
    qApp->installEventFilter(this);
}

bool ShortcutPrecedence::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    bool inRecipe = false;
    for (QWidget* w = widget; w && !inRecipe; w = w->parentWidget())
        inRecipe = qobject_cast<RecipeWindow*>(w) != nullptr;
    // A widget in another top-level window, such as a dialog, keeps its own keys.
    if (!inRecipe || widget->window() != m_main)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    for (QAction* a : m_main->actions()) {
        // A disabled action holds nothing back: if the one for Ctrl+Z is disabled, the field still
        // gets the key.
        if (a->isEnabled() && a->shortcut() == pressed)
            return true; // left unaccepted: the shortcut map takes the key
    }
    return false;
}

} // namespace larnowe
