// Times what a key press sets off in a program, from X events and inotify
// rather than by polling. Runs COMMAND (an xdotool key press), then waits for:
//   idle WINDOW [DIALOG]  the program to answer two _NET_WM_PING messages in a
//                         row, the second sent after the first came back, so
//                         the work the key started, and the repaint after it,
//                         are over. With DIALOG, the pings wait until that
//                         window is gone and the dialog's own event loop has
//                         had time to end.
//   file PATH WINDOW      PATH to be renamed into place or closed after
//                         writing, then the program to answer as above.
//   loaded WINDOW         a program that shows a busy cursor while it works
//                         to have put it up and taken it down again: the
//                         cursor the server shows (the pointer resting on
//                         WINDOW, where the program's own cursor is one and
//                         the same throughout) to have turned into another
//                         and back into the one shown before COMMAND; then
//                         the program to answer as above. Pinging all the
//                         while, one ping as soon as the last came back.
// Prints the milliseconds from just before COMMAND to each event:
//   idle:   IDLE_MS
//   file:   ON_DISK_MS IDLE_MS
//   loaded: IDLE_MS LONGEST_PING_MS (the longest round trip of a ping: the
//           longest time the program did not answer)
//
//   xwait idle WINDOW [DIALOG] -- COMMAND...
//   xwait file PATH WINDOW -- COMMAND...
//   xwait loaded WINDOW -- COMMAND...
#include "xcbtiming.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <libgen.h>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using larnowe::bench::Clock;
using larnowe::bench::msSince;

constexpr int kTimeoutMs = 300000;

bool run(char** argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

class Display : public larnowe::bench::PingClient {
public:
    Display() : PingClient(kTimeoutMs) {}

    void watchGone(xcb_window_t w) {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection(), w, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection());
    }

    // Waits for an unmap or destruction of w.
    bool waitGone(xcb_window_t w, Clock::time_point t0) {
        return waitFor(t0, [w](const xcb_generic_event_t* e) {
            const int type = e->response_type & ~0x80;
            if (type == XCB_UNMAP_NOTIFY)
                return reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window == w;
            if (type == XCB_DESTROY_NOTIFY)
                return reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window == w;
            return false;
        });
    }
};

// The XFIXES extension's requests and event that tell which cursor the
// server shows, spoken in the raw protocol (libxcb's binding for it is not
// among the build's dependencies).
xcb_extension_t xfixes{"XFIXES", 0};
constexpr std::uint8_t kQueryVersion = 0;
constexpr std::uint8_t kSelectCursorInput = 3;
constexpr std::uint8_t kGetCursorImage = 4;
constexpr std::uint8_t kCursorNotify = 1;
constexpr std::uint32_t kDisplayCursorNotifyMask = 1;

// The cursor the server shows, on a connection of its own: the ping client
// drops every event it does not wait for. A cursor is told by its serial
// (an animated one shows a new serial with each frame).
class CursorWatch {
public:
    CursorWatch() : m_c(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_c))
            return;
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_c, &xfixes);
        if (!ext || !ext->present)
            return;
        m_notify = std::uint8_t(ext->first_event + kCursorNotify);
        // The server takes no other request of the extension before this one.
        std::free(xcb_wait_for_reply(m_c, send(kQueryVersion, {5, 0}, false), nullptr));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        send(kSelectCursorInput, {root, kDisplayCursorNotifyMask}, true);
        xcb_flush(m_c);
        m_ok = true;
    }
    ~CursorWatch() { xcb_disconnect(m_c); }
    CursorWatch(const CursorWatch&) = delete;
    CursorWatch& operator=(const CursorWatch&) = delete;
    CursorWatch(CursorWatch&&) = delete;
    CursorWatch& operator=(CursorWatch&&) = delete;

    bool ok() const { return m_ok && !xcb_connection_has_error(m_c); }

    // The serial of the cursor shown now, 0 if the server does not say.
    std::uint32_t shown() {
        auto* r = static_cast<std::uint8_t*>(
            xcb_wait_for_reply(m_c, send(kGetCursorImage, {}, false), nullptr));
        std::uint32_t serial = 0;
        if (r)
            std::memcpy(&serial, r + 20, sizeof serial); // after the size and hot spot
        std::free(r);
        return serial;
    }

    // Calls f with the serial of each cursor shown since the last call, in
    // the order they were shown.
    template <typename F> void changes(F f) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
            if ((e->response_type & ~0x80) == m_notify) {
                std::uint32_t serial = 0;
                std::memcpy(&serial, reinterpret_cast<const std::uint8_t*>(e) + 8, sizeof serial);
                f(serial);
            }
            std::free(e);
        }
    }

private:
    // Sends a request of the extension with its 32-bit fields; returns its
    // sequence number, for the reply.
    unsigned send(std::uint8_t what, std::initializer_list<std::uint32_t> fields, bool isVoid) {
        struct {
            std::uint8_t extension = 0; // xcb's to fill in
            std::uint8_t what = 0;
            std::uint16_t words = 0;
            std::array<std::uint32_t, 2> fields{};
        } request;
        request.what = what;
        request.words = std::uint16_t(1 + fields.size());
        std::copy(fields.begin(), fields.end(), request.fields.begin());
        // xcb needs two vector entries before the request's for its own use.
        std::array<iovec, 3> parts{};
        parts[2] = {&request, std::size_t(request.words) * 4};
        const xcb_protocol_request_t how{1, &xfixes, what, std::uint8_t(isVoid ? 1 : 0)};
        return xcb_send_request(m_c, isVoid ? 0 : XCB_REQUEST_CHECKED, parts.data() + 2, &how);
    }

    xcb_connection_t* m_c;
    bool m_ok = false;
    std::uint8_t m_notify = 0;
};

// The work is over once a ping comes back, and the repaint it queued once a
// second one does.
bool waitIdle(Display& d, xcb_window_t w, Clock::time_point t0) {
    return d.ping(w, t0) && d.ping(w, t0);
}

int usage() {
    std::fprintf(stderr, "usage: xwait idle WINDOW [DIALOG] -- COMMAND...\n"
                         "       xwait file PATH WINDOW -- COMMAND...\n"
                         "       xwait loaded WINDOW -- COMMAND...\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    int sep = 1;
    while (sep < argc && std::strcmp(argv[sep], "--") != 0)
        ++sep;
    if (argc < 4 || sep + 1 >= argc)
        return usage();
    const std::string mode = argv[1];
    Display d;
    if (!d.ok()) {
        std::fprintf(stderr, "xwait: no display\n");
        return 2;
    }
    char** command = argv + sep + 1;

    if (mode == "idle" && (sep == 3 || sep == 4)) {
        const auto window = xcb_window_t(std::strtoul(argv[2], nullptr, 0));
        const auto dialog = sep == 4 ? xcb_window_t(std::strtoul(argv[3], nullptr, 0)) : 0;
        if (dialog)
            d.watchGone(dialog);
        const Clock::time_point t0 = Clock::now();
        if (!run(command))
            return 1;
        if (dialog) {
            if (!d.waitGone(dialog, t0))
                return 1;
            // The dialog's event loop ends with the key's events; a ping
            // answered inside it would come back before the work starts.
            usleep(5000);
        }
        if (!waitIdle(d, window, t0))
            return 1;
        std::printf("%.2f\n", msSince(t0));
        return 0;
    }
    if (mode == "loaded" && sep == 3) {
        const auto window = xcb_window_t(std::strtoul(argv[2], nullptr, 0));
        CursorWatch cursor;
        if (!cursor.ok()) {
            std::fprintf(stderr, "xwait: no XFIXES extension\n");
            return 2;
        }
        const std::uint32_t before = cursor.shown();
        const Clock::time_point t0 = Clock::now();
        if (!run(command))
            return 1;
        double longest = 0;
        const auto ping = [&] {
            const Clock::time_point sent = Clock::now();
            const bool answered = d.ping(window, t0);
            longest = std::max(longest, msSince(sent));
            return answered;
        };
        bool busy = false;
        bool back = false;
        while (!back) {
            if (!ping() || msSince(t0) >= kTimeoutMs)
                return 1;
            cursor.changes([&](std::uint32_t serial) {
                busy = busy || serial != before;
                back = back || (busy && serial == before);
            });
        }
        // Both sent after the cursor came back, so the work that ended with
        // it and the repaint after it are over.
        if (!ping() || !ping())
            return 1;
        std::printf("%.2f %.2f\n", msSince(t0), longest);
        return 0;
    }
    if (mode == "file" && sep == 4) {
        std::string path = argv[2];
        const auto window = xcb_window_t(std::strtoul(argv[3], nullptr, 0));
        std::string folder = path;
        std::string base = path;
        folder = dirname(folder.data());
        base = basename(base.data());
        const int in = inotify_init1(IN_CLOEXEC);
        if (in < 0 || inotify_add_watch(in, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
            std::perror("xwait: inotify");
            return 2;
        }
        const Clock::time_point t0 = Clock::now();
        if (!run(command))
            return 1;
        double onDisk = -1;
        alignas(inotify_event) char buf[8192];
        while (onDisk < 0 && msSince(t0) < kTimeoutMs) {
            pollfd pfd{in, POLLIN, 0};
            if (poll(&pfd, 1, 1000) <= 0)
                continue;
            const ssize_t n = read(in, buf, sizeof buf);
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
                if (ev->len && base == ev->name)
                    onDisk = msSince(t0);
                at += ssize_t(sizeof(inotify_event) + ev->len);
            }
        }
        if (onDisk < 0 || !waitIdle(d, window, t0))
            return 1;
        std::printf("%.2f %.2f\n", onDisk, msSince(t0));
        return 0;
    }
    return usage();
}
