#pragma once

namespace larnowe {

// The three display preferences as the main window holds them: each the thing
// itself and its pop-up check mark, always set together.
class DisplayToggles {
public:
    virtual void setShowToolbar(bool on) = 0;
    virtual void setShowHints(bool on) = 0;
    virtual void setShowStatusLine(bool on) = 0;
    virtual bool showToolbar() const = 0;
    virtual bool showHints() const = 0;
    virtual bool showStatusLine() const = 0;

protected:
    ~DisplayToggles() = default;
};

} // namespace larnowe
