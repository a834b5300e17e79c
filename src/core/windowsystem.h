#pragma once

#include <string>
#include <string_view>

namespace larnowe {

// The environment's window-system variables, each empty when unset.
struct WindowSystemEnvironment {
    std::string_view qtPlatform;     // QT_QPA_PLATFORM
    std::string_view waylandDisplay; // WAYLAND_DISPLAY
    std::string_view sessionType;    // XDG_SESSION_TYPE
    std::string_view x11Display;     // DISPLAY
};

// The platform plug-ins to ask Qt for, as a QT_QPA_PLATFORM value, or empty
// to leave the choice to Qt. On a Wayland desktop that also runs an X server
// (XWayland) the program goes through X: there the desktop draws the title
// bars, dialogs sit where the program places them and pop-up menus stay on the
// screen, none of which a Wayland client can see to itself. Wayland stays
// second, for when the X server cannot be reached. A platform the user chose
// is kept.
std::string platformRequest(const WindowSystemEnvironment& env);

} // namespace larnowe
