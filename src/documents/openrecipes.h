#pragma once

#include <QString>
#include <memory>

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
    // Whether another recipe may open: false, and the window-limit message,
    // when ten are open.
    virtual bool checkRoom() = 0;
    // A recipe made as create() makes one, its window made and sized but
    // neither shown nor counted: a large recipe is filled there between
    // events. The window goes with the recipe until present() takes it.
    virtual std::unique_ptr<RecipeDocument> prepare(const QString& caption) = 0;
    // Takes a prepared recipe and shows, counts and activates its window as
    // create() does a new one, the window limit checked now; nullptr, the
    // recipe gone, when ten are open.
    virtual RecipeDocument* present(std::unique_ptr<RecipeDocument> recipe) = 0;
    // Closes the recipe's window, asking what its close handler asks. False
    // when the close was refused.
    virtual bool close(RecipeDocument* recipe) = 0;

protected:
    ~OpenRecipes() = default;
};

} // namespace larnowe
