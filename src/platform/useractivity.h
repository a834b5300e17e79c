#pragma once

#include <chrono>
#include <functional>

namespace larnowe {

// Whether the user is in the middle of something a message box would cut
// into, so that what can wait (the news that the journal fails) waits for a
// moment that suits them.
class UserActivity {
public:
    using Idle = std::function<void()>;

    // Calls idle once, from the event loop, when the user has left keyboard
    // and mouse alone for `quiet` (counted from this call at the earliest)
    // and is in the middle of nothing. A later call replaces a wait that has
    // not ended.
    virtual void whenIdle(std::chrono::milliseconds quiet, Idle idle) = 0;
    // Calls off the wait, if any.
    virtual void cancelWait() = 0;

protected:
    ~UserActivity() = default;
};

} // namespace larnowe
