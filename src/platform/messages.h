#pragma once

#include <QString>

namespace larnowe {

// The program's modal message boxes. Buttons always appear in the order
// Yes, No, OK, Abort, Retry, whichever of them are asked for.
class MessageBoxes {
public:
    enum class Kind { Error, Confirm };
    enum Button : unsigned { None = 0, Yes = 1, No = 2, Ok = 4, Abort = 8, Retry = 16 };
    using Buttons = unsigned;
    // Not a button: asked with the others, Esc closes the box as its close
    // button does, for a question whose No cannot be undone.
    static constexpr Buttons EscapeCloses = 1u << 8;

    virtual ~MessageBoxes() = default;
    // Returns the button pressed, or None when the box was closed by its close button.
    virtual Button ask(Kind kind, const QString& text, Buttons buttons) = 0;
    // Failures the program does not word itself: titled with the application
    // title, stop icon, OK. Adds the full stop where the text lacks one.
    virtual void generalError(const QString& text) = 0;

    void error(const QString& text) { ask(Kind::Error, text, Ok); }
};

} // namespace larnowe
