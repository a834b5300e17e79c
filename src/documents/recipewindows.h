#pragma once

#include <QString>

namespace larnowe {

class TMDIChild;

// The open recipe windows as the commands see them. Index 0 is the active
// (most recently active) window, the last index the least recently active; a
// closed window counts until it is destroyed.
class RecipeWindows {
public:
    virtual int count() const = 0;
    virtual TMDIChild* at(int index) const = 0;
    // The active recipe window, or nullptr when none is (any more).
    virtual TMDIChild* active() const = 0;
    // CreateRecipeWindow: a new, empty window that becomes the active one, or
    // the window-limit message and false when ten are open.
    virtual bool create(const QString& caption) = 0;

protected:
    ~RecipeWindows() = default;
};

} // namespace larnowe
