/*
 * Turns four environment values into a Qt platform request, reading nothing but the values passed
 * in.
 */
#include "core/windowsystem.h"

namespace larnowe {

std::string platformRequest(const WindowSystemEnvironment& env) {
    const bool waylandSession = !env.waylandDisplay.empty() || env.sessionType == "wayland";
    if (!env.qtPlatform.empty() || !waylandSession || env.x11Display.empty())
        return {};
    return "xcb;wayland";
}

} // namespace larnowe
