#pragma once

#include "core/preferences.h"

namespace larnowe {

// The display preferences as the main window holds them: each the thing
// itself and its pop-up check mark, always set together.
class DisplayToggles {
public:
    virtual void setShown(DisplayOption option, bool on) = 0;
    virtual bool shown(DisplayOption option) const = 0;

    DisplayPreferences state() const {
        DisplayPreferences now;
        for (const DisplayOption option : kDisplayOptions)
            now[option] = shown(option);
        return now;
    }

protected:
    ~DisplayToggles() = default;
};

} // namespace larnowe
