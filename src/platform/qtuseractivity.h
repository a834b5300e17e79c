#pragma once

#include "platform/useractivity.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace larnowe {

// The user's activity as the application's events show it. Keys and mouse
// buttons are watched only while a wait is on, through an application-wide
// event filter, so typing costs nothing the rest of the time.
class QtUserActivity final : public QObject, public UserActivity {
    Q_OBJECT
public:
    explicit QtUserActivity(QObject* parent = nullptr);
    ~QtUserActivity() override;

    void whenIdle(std::chrono::milliseconds quiet, Idle idle) override;
    void cancelWait() override;
    // Whether the user is in the middle of something now: a key or button
    // held, a menu or another box open, a drag, or another program in front.
    bool isBusy() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check();
    void watchInput(bool on);

    Idle m_idle;
    std::chrono::milliseconds m_quiet{0};
    QTimer m_timer;
    QElapsedTimer m_sinceInput; // since the wait began or the last key or button
    bool m_watchingInput = false;
};

} // namespace larnowe
