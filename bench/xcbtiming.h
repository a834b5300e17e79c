#pragma once
// What the X-event timers share: milliseconds on a steady clock, atom
// look-ups, and a client that pings a window with _NET_WM_PING.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace larnowe::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// A connection to the display that sends _NET_WM_PING to a window and waits
// for its answer. Each tool gives its own timeout: how long to wait from the
// time point it passes.
class PingClient {
public:
    explicit PingClient(double timeoutMs)
        : m_c(xcb_connect(nullptr, nullptr)), m_timeoutMs(timeoutMs) {
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_protocols = atom(m_c, "WM_PROTOCOLS");
        m_ping = atom(m_c, "_NET_WM_PING");
        // Qt sends its ping answers to the root window for structure notify
        // and substructure redirect (the window manager's) listeners.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
    }
    ~PingClient() { xcb_disconnect(m_c); }
    PingClient(const PingClient&) = delete;
    PingClient& operator=(const PingClient&) = delete;
    PingClient(PingClient&&) = delete;
    PingClient& operator=(PingClient&&) = delete;

    bool ok() const { return !xcb_connection_has_error(m_c); }

    // Sends one ping and waits for its answer, until the timeout after t0.
    bool ping(xcb_window_t w, Clock::time_point t0) {
        const std::uint32_t serial = ++m_serial;
        xcb_client_message_event_t msg{};
        msg.response_type = XCB_CLIENT_MESSAGE;
        msg.format = 32;
        msg.window = w;
        msg.type = m_protocols;
        msg.data.data32[0] = m_ping;
        msg.data.data32[1] = serial; // in place of a timestamp: ours to match
        msg.data.data32[2] = w;
        xcb_send_event(m_c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&msg));
        xcb_flush(m_c);
        return waitFor(t0, [this, serial](const xcb_generic_event_t* e) {
            if ((e->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
                return false;
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
            return m->type == m_protocols && m->data.data32[0] == m_ping &&
                   m->data.data32[1] == serial;
        });
    }

protected:
    xcb_connection_t* connection() const { return m_c; }
    xcb_window_t root() const { return m_root; }

    // Reads events until match takes one, the connection fails, or the
    // timeout after t0 is over.
    template <typename Match> bool waitFor(Clock::time_point t0, Match match) {
        pollfd pfd{xcb_get_file_descriptor(m_c), POLLIN, 0};
        while (msSince(t0) < m_timeoutMs) {
            xcb_generic_event_t* e = xcb_poll_for_event(m_c);
            if (!e) {
                if (xcb_connection_has_error(m_c))
                    return false;
                poll(&pfd, 1, 100);
                continue;
            }
            const bool hit = match(e);
            std::free(e);
            if (hit)
                return true;
        }
        return false;
    }

private:
    xcb_connection_t* m_c;
    double m_timeoutMs;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_ping = XCB_ATOM_NONE;
    std::uint32_t m_serial = 0;
};

} // namespace larnowe::bench
