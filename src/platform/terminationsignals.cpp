#include "platform/terminationsignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace larnowe {

namespace {

// Each asks the program to end: kill's default, the terminal going away, and
// Ctrl+C and Ctrl+\ in the terminal that started it.
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// [0] written by the handler, [1] read by the notifier. One pair for the
// process, as signal dispositions are.
int g_pair[2] = {-1, -1};

// The signals this process was started with ignored (nohup, a shell's
// background job): they stay ignored, as whoever started it asked.
bool g_ignored[std::size(kSignals)] = {};

extern "C" void onSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full socket means a signal is already waiting to be handled.
    [[maybe_unused]] const ssize_t n = ::write(g_pair[0], &number, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (g_pair[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_pair) != 0) {
        qWarning("Larnowe: termination signals cannot be caught: %s", std::strerror(errno));
        return;
    }
    m_notifier = new QSocketNotifier(g_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction previous {};
        ::sigaction(kSignals[i], nullptr, &previous);
        g_ignored[i] = previous.sa_handler == SIG_IGN;
        if (!g_ignored[i])
            ::sigaction(kSignals[i], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    if (!m_notifier)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (!g_ignored[i])
            std::signal(kSignals[i], SIG_DFL);
}

void TerminationSignals::readPending() {
    unsigned char number = 0;
    while (::read(g_pair[1], &number, 1) == 1)
        emit received(number);
}

void TerminationSignals::endProcess(int signal) {
    std::signal(signal, SIG_DFL);
    ::raise(signal);
    // A signal the default action would not end on (it cannot be one of
    // ours): end anyway, without running anything else.
    std::_Exit(128 + signal);
}

} // namespace larnowe
