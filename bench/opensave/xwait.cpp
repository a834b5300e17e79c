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
//   shown WINDOW X Y W H  a program that keeps answering while it works to
//                         have drawn something in the rectangle of WINDOW
//                         (the empty background of a frame, all one colour
//                         until then), as seen after two pings in a row, so
//                         the drawing is whole; pinging all the while, one
//                         ping as soon as the last came back.
// Prints the milliseconds from just before COMMAND to each event:
//   idle:  IDLE_MS
//   file:  ON_DISK_MS IDLE_MS
//   shown: SHOWN_MS LONGEST_PING_MS (the longest round trip of a ping: the
//          longest time the program did not answer)
//
//   xwait idle WINDOW [DIALOG] -- COMMAND...
//   xwait file PATH WINDOW -- COMMAND...
//   xwait shown WINDOW X Y W H -- COMMAND...
#include "xcbtiming.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libgen.h>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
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

    // Whether the rectangle of w holds more than one colour.
    bool drawnIn(xcb_window_t w, int x, int y, int width, int height) {
        xcb_connection_t* c = connection();
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, std::int16_t(x), std::int16_t(y),
                          std::uint16_t(width), std::uint16_t(height), ~0u),
            nullptr);
        if (!r)
            return false;
        const std::uint8_t* data = xcb_get_image_data(r);
        const int length = xcb_get_image_data_length(r);
        const int pixel = r->depth > 16 ? 4 : 2;
        bool drawn = false;
        for (int i = pixel; i + pixel <= length && !drawn; i += pixel)
            drawn = std::memcmp(data, data + i, std::size_t(pixel)) != 0;
        std::free(r);
        return drawn;
    }
};

// The work is over once a ping comes back, and the repaint it queued once a
// second one does.
bool waitIdle(Display& d, xcb_window_t w, Clock::time_point t0) {
    return d.ping(w, t0) && d.ping(w, t0);
}

int usage() {
    std::fprintf(stderr, "usage: xwait idle WINDOW [DIALOG] -- COMMAND...\n"
                         "       xwait file PATH WINDOW -- COMMAND...\n"
                         "       xwait shown WINDOW X Y W H -- COMMAND...\n");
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
    if (mode == "shown" && sep == 7) {
        const auto window = xcb_window_t(std::strtoul(argv[2], nullptr, 0));
        const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
        const int width = std::atoi(argv[5]), height = std::atoi(argv[6]);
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
        for (;;) {
            if (!ping() || !ping())
                return 1;
            if (d.drawnIn(window, x, y, width, height))
                break;
        }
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
