#pragma once

#include <QString>

namespace larnowe {

class RecipeDocument;

// The open recipes as the commands see them. Index 0 is the active (most
// recently active) one, the last index the least recently active; a recipe
// whose window closed counts until the window is destroyed.
class OpenRecipes {
public:
    virtual int count() const = 0;
    virtual RecipeDocument* at(int index) const = 0;
    // The active recipe, or nullptr when none is (any more).
    virtual RecipeDocument* active() const = 0;
    // A new, empty recipe in a window of its own that becomes the active one;
    // or the window-limit message and nullptr when ten are open.
    virtual RecipeDocument* create(const QString& caption) = 0;
    // Closes the recipe's window, asking what its close handler asks. False
    // when the close was refused.
    virtual bool close(RecipeDocument* recipe) = 0;

protected:
    ~OpenRecipes() = default;
};

} // namespace larnowe
