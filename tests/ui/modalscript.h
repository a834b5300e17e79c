#pragma once

// Answers real modal dialogs as a user would, from a timer that looks at the
// active modal widget while the code under test waits in its exec().

#include <QList>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace larnowe::test {

// Runs its steps in order, each on the first active modal widget that is
// ready for it; polling starts at construction. A step that runs a modal of
// its own blocks this script's timer until that one closes: answer it from a
// second script, or press the key that opens it after the step returns.
class ModalScript final {
public:
    using Ready = std::function<bool(QWidget*)>;
    using Step = std::function<void(QWidget*)>;

    ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    void add(Ready ready, Step step);
    // A step for a modal widget of type T that also passes `ready`, if given.
    template <class T> void add(std::function<void(T*)> step, std::function<bool(T*)> ready = {}) {
        add(
            [ready](QWidget* w) {
                T* t = qobject_cast<T*>(w);
                return t && (!ready || ready(t));
            },
            [step](QWidget* w) { step(static_cast<T*>(w)); });
    }
    bool done() const { return m_steps.isEmpty(); }

    // Ready once the keyboard focus is inside the widget: it is fully up.
    static bool holdsFocus(QWidget* w);

private:
    struct Entry {
        Ready ready;
        Step step;
    };
    void poll();

    QList<Entry> m_steps;
    QTimer m_timer;
};

} // namespace larnowe::test
