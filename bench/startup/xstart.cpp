// Starts a program and times its main window from X events rather than by
// polling: the MapNotify of the top-level window with the given title, and
// the first Expose it receives (when it can paint). Prints
//   PID MAP_MS EXPOSE_MS
// and leaves the program running for the caller to measure and stop.
//
//   xstart TITLE PROGRAM [ARGS...]
#include "xcbtiming.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <string>
#include <unistd.h>

namespace {

using larnowe::bench::atom;
using larnowe::bench::Clock;
using larnowe::bench::msSince;

// Waits for the server's reply, so each call costs a round trip. Any property type is accepted and
// the bytes come back undecoded. The length is counted in 4-byte units, so at most 4096 bytes are
// read. A failed request and an absent property both give an empty string.
std::string property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string out;
    if (r) {
        out.assign(static_cast<const char*>(xcb_get_property_value(r)),
                   std::size_t(xcb_get_property_value_length(r)));
        std::free(r);
    }
    return out;
}

// StructureNotify on the window itself still reports its mapping after a window manager has moved
// it into a frame, when the root's SubstructureNotify no longer does. The flush matters because
// polling for events does not send buffered requests.
void watch(xcb_connection_t* c, xcb_window_t w) {
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: xstart TITLE PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string title = argv[1];
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "xstart: no display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t netWmName = atom(c, "_NET_WM_NAME");
    // Selected and flushed before the fork, so the creation of the program's first window cannot
    // be missed.
    const std::uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
    xcb_flush(c);

    // Taken before the fork, so both printed times include process creation and exec.
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // The program outlives us: it must not hold our caller's output open.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // Returns only on failure; _exit then ends the child without running the exit handlers or
        // flushing the stdio buffers copied from the parent.
        execvp(argv[2], argv + 2);
        _exit(127);
    }

    std::set<xcb_window_t> candidates;
    xcb_window_t mainWindow = XCB_WINDOW_NONE;
    double mapMs = -1;
    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (msSince(t0) < 20000) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            if (xcb_connection_has_error(c))
                break;
            // Wakes as soon as the connection has data; the 100 ms only bounds how late the 20 s
            // limit is noticed.
            poll(&pfd, 1, 100);
            continue;
        }
        // The top bit marks events sent by another client, so it is masked off before comparing
        // types.
        const int type = e->response_type & ~0x80;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* ev = reinterpret_cast<xcb_create_notify_event_t*>(e);
            // Only direct children of the root can be the main window; widgets nested deeper are
            // ignored.
            if (ev->parent == root) {
                candidates.insert(ev->window);
                watch(c, ev->window);
            }
        } else if (type == XCB_MAP_NOTIFY && mainWindow == XCB_WINDOW_NONE) {
            const auto* ev = reinterpret_cast<xcb_map_notify_event_t*>(e);
            // The title is read at map time, first from _NET_WM_NAME, then from WM_NAME. A window
            // may be reported mapped twice, through the root and through itself, but only the
            // first match counts.
            if (candidates.count(ev->window) &&
                (property(c, ev->window, netWmName) == title ||
                 property(c, ev->window, XCB_ATOM_WM_NAME) == title)) {
                mainWindow = ev->window;
                mapMs = msSince(t0);
            }
        } else if (type == XCB_EXPOSE && mainWindow != XCB_WINDOW_NONE) {
            const auto* ev = reinterpret_cast<xcb_expose_event_t*>(e);
            if (ev->window == mainWindow) {
                std::printf("%d %.2f %.2f\n", int(pid), mapMs, msSince(t0));
                std::free(e);
                xcb_disconnect(c);
                return 0;
            }
        }
        std::free(e);
    }
    std::fprintf(stderr, "xstart: no window titled \"%s\" was mapped and exposed\n", title.c_str());
    xcb_disconnect(c);
    return 1;
}
