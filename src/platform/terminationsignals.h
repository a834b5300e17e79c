#pragma once

#include <QObject>

class QSocketNotifier;

namespace larnowe {

// SIGTERM, SIGHUP, SIGINT and SIGQUIT, the endings of the program that it can
// see coming, brought into the event loop: the handler only writes the
// signal's number to a socket pair, and a notifier on the user-interface
// thread reads it. While one of these exists those signals no longer end the
// process; one the process was started with ignored stays ignored.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    // Puts the default handlers back.
    ~TerminationSignals() override;

    // Ends the process by the signal's own default action, as if it had
    // never been caught: no window is closed, nothing more runs.
    [[noreturn]] static void endProcess(int signal);

signals:
    void received(int signal);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace larnowe
