/*
 * Checks platformRequest against a table, where each row holds four environment values and the
 * string expected back. The rows expect "xcb;wayland" only when no platform is preset, an X
 * display is named, and a Wayland display or a session type of wayland is present. The remaining
 * rows expect an empty string.
 */
#include "casenames.h"
#include "core/windowsystem.h"

#include <gtest/gtest.h>

using namespace larnowe;

namespace {

using larnowe::test::caseName;
using larnowe::test::PrintTo;

struct PlatformCase {
    const char* name;
    WindowSystemEnvironment env; // QT_QPA_PLATFORM, WAYLAND_DISPLAY, XDG_SESSION_TYPE, DISPLAY
    const char* request;
};

class PlatformRequest : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformRequest, FromTheEnvironment) {
    EXPECT_EQ(platformRequest(GetParam().env), GetParam().request);
}

// WaylandSessionWithDefaultSocket and WaylandDisplayInAnX11Session show that either sign of
// Wayland is enough without the other, while NoXServer shows that an empty DISPLAY outweighs both.
INSTANTIATE_TEST_SUITE_P(
    Table, PlatformRequest,
    ::testing::Values(
        PlatformCase{
            "WaylandDesktopWithXWayland", {"", "wayland-0", "wayland", ":0"}, "xcb;wayland"},
        PlatformCase{"WaylandDisplayAlone", {"", "wayland-1", "", ":1"}, "xcb;wayland"},
        PlatformCase{"WaylandSessionWithDefaultSocket", {"", "", "wayland", ":0"}, "xcb;wayland"},
        PlatformCase{"WaylandDisplayInAnX11Session", {"", "wayland-1", "x11", ":0"}, "xcb;wayland"},
        PlatformCase{"NoXServer", {"", "wayland-0", "wayland", ""}, ""},
        PlatformCase{"UserChoseWayland", {"wayland", "wayland-0", "wayland", ":0"}, ""},
        PlatformCase{"UserChoseX", {"xcb", "wayland-0", "wayland", ":0"}, ""},
        PlatformCase{"UserChoseOffscreen", {"offscreen", "wayland-0", "wayland", ":0"}, ""},
        PlatformCase{"X11Session", {"", "", "x11", ":0"}, ""},
        PlatformCase{"RemoteXWithoutWayland", {"", "", "tty", "localhost:10.0"}, ""},
        PlatformCase{"NothingSet", {"", "", "", ""}, ""}),
    caseName);

} // namespace
