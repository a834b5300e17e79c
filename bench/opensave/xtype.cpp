// Types into a program as a user would, at a steady rate, through the XTEST
// extension (the X server takes each key as from a keyboard), and times each
// key's echo: from the key press until the program has answered two
// _NET_WM_PING messages in a row, so the key was handled and the repaint it
// asked for is done. Around the typing it samples the process's CPU time
// (/proc/PID/stat) and the bytes it had written to storage (/proc/PID/io),
// the second time SETTLE seconds after the last key, so work the typing left
// for later (a journal write) counts too.
//
//   xtype WINDOW PID SECONDS RATE SETTLE -- KEYSYM...
//
// KEYSYMs are X keysym names' values in hex (0x61 for a, 0xff08 for
// BackSpace), typed in turn over and over. Prints one line:
//   KEYS P50_MS P99_MS MAX_MS CPU_MS WRITE_BYTES
// With XTYPE_SAMPLES set to a file name, each key's time since the first and
// its echo (ms) are appended to that file, a line each.
#include "xcbtiming.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using larnowe::bench::Clock;
using larnowe::bench::msSince;

constexpr double kPingTimeoutMs = 30000;

// utime + stime of the process, in milliseconds.
double cpuMs(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The command name may hold spaces; the fields after it do not.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

unsigned long long writeBytes(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    unsigned long long value = 0;
    while (in >> key >> value)
        if (key == "write_bytes:")
            return value;
    return 0;
}

class Typist : public larnowe::bench::PingClient {
public:
    Typist() : PingClient(kPingTimeoutMs) {
        if (ok())
            readKeyboardMap(xcb_get_setup(connection()));
    }

    // The key that types keysym without modifiers; 0 when there is none.
    xcb_keycode_t keycode(xcb_keysym_t keysym) const {
        for (std::size_t i = 0; i < m_keysyms.size(); i += m_perKeycode)
            if (m_keysyms[i] == keysym)
                return xcb_keycode_t(m_minKeycode + i / m_perKeycode);
        return 0;
    }

    void press(xcb_keycode_t key) {
        xcb_connection_t* c = connection();
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, root(), 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, root(), 0, 0, 0);
        xcb_flush(c);
    }

    // One ping, given kPingTimeoutMs from now for its answer.
    bool ping(xcb_window_t w) { return PingClient::ping(w, Clock::now()); }

private:
    void readKeyboardMap(const xcb_setup_t* setup) {
        m_minKeycode = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_connection_t* c = connection();
        xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, std::uint8_t(count)), nullptr);
        if (!r)
            return;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
        m_keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(r));
        m_perKeycode = std::max<std::size_t>(1, r->keysyms_per_keycode);
        std::free(r);
    }

    xcb_keycode_t m_minKeycode = 0;
    std::size_t m_perKeycode = 1;
    std::vector<xcb_keysym_t> m_keysyms;
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    // Nearest rank.
    const std::size_t rank = std::size_t(std::ceil(p * double(v.size())));
    return v[std::min(v.size(), std::max<std::size_t>(rank, 1)) - 1];
}

int usage() {
    std::fprintf(stderr, "usage: xtype WINDOW PID SECONDS RATE SETTLE -- KEYSYM...\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 8 || std::strcmp(argv[6], "--") != 0)
        return usage();
    const auto window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const long pid = std::strtol(argv[2], nullptr, 10);
    const double seconds = std::strtod(argv[3], nullptr);
    const double rate = std::strtod(argv[4], nullptr);
    const double settle = std::strtod(argv[5], nullptr);
    Typist typist;
    if (!typist.ok()) {
        std::fprintf(stderr, "xtype: no display\n");
        return 2;
    }
    std::vector<xcb_keycode_t> keys;
    for (int i = 7; i < argc; ++i) {
        const xcb_keycode_t key = typist.keycode(xcb_keysym_t(std::strtoul(argv[i], nullptr, 0)));
        if (key == 0) {
            std::fprintf(stderr, "xtype: no key types keysym %s\n", argv[i]);
            return 2;
        }
        keys.push_back(key);
    }

    const double cpu0 = cpuMs(pid);
    const unsigned long long written0 = writeBytes(pid);
    const Clock::time_point start = Clock::now();
    const auto count = std::size_t(seconds * rate);
    std::vector<double> echo;
    echo.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A steady rate: each key at its time, or at once when the last
        // one's echo took longer.
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(double(i) / rate)));
        const Clock::time_point t0 = Clock::now();
        typist.press(keys[i % keys.size()]);
        if (!typist.ping(window) || !typist.ping(window)) {
            std::fprintf(stderr, "xtype: the program did not answer\n");
            return 1;
        }
        echo.push_back(msSince(t0));
    }
    if (const char* samples = std::getenv("XTYPE_SAMPLES")) {
        if (FILE* out = std::fopen(samples, "a")) {
            for (std::size_t i = 0; i < echo.size(); ++i)
                std::fprintf(out, "%.0f %.2f\n", double(i) * 1000.0 / rate, echo[i]);
            std::fclose(out);
        }
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    const double cpu = cpuMs(pid) - cpu0;
    const unsigned long long written = writeBytes(pid) - written0;
    std::printf("%zu %.2f %.2f %.2f %.0f %llu\n", echo.size(), percentile(echo, 0.5),
                percentile(echo, 0.99), percentile(echo, 1.0), cpu, written);
    return 0;
}
