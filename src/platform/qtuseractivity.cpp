/*
 * Runs a callback once, after the user has given no key or mouse button input for a set time and
 * is not busy. An application-wide event filter notes the time of the last input; a single-shot
 * timer leads to a check that either waits again or makes the call.
 */
#include "platform/qtuseractivity.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <utility>

namespace larnowe {

namespace {

// How often a user found in the middle of something is looked at again.
constexpr std::chrono::milliseconds kBusyRecheck{250};

} // namespace

QtUserActivity::QtUserActivity(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QtUserActivity::check);
}

QtUserActivity::~QtUserActivity() {
    watchInput(false);
}

void QtUserActivity::whenIdle(std::chrono::milliseconds quiet, Idle idle) {
    Q_ASSERT(idle);
    // A second call replaces a callback still waiting and starts the quiet time afresh.
    m_idle = std::move(idle);
    m_quiet = quiet;
    watchInput(true);
    m_sinceInput.start();
    m_timer.start(quiet);
}

void QtUserActivity::cancelWait() {
    m_timer.stop();
    m_idle = nullptr;
    watchInput(false);
}

// The menu bar holds the keyboard after a lone Alt, too; a drag holds a
// mouse button.
bool QtUserActivity::isBusy() const {
    return QGuiApplication::applicationState() != Qt::ApplicationActive ||
           QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
           qobject_cast<QMenuBar*>(QApplication::focusWidget()) ||
           QGuiApplication::mouseButtons() != Qt::NoButton ||
           QGuiApplication::queryKeyboardModifiers() != Qt::NoModifier;
}

void QtUserActivity::check() {
    if (!m_idle)
        return;
    const auto quiet = std::chrono::milliseconds(m_sinceInput.elapsed());
    if (quiet < m_quiet) {
        // Waits only for the rest: with 2000 ms asked and input at 1500, the check at 2000 finds
        // 500 and waits 1500 more.
        m_timer.start(m_quiet - quiet);
        return;
    }
    if (isBusy()) {
        m_timer.start(kBusyRecheck);
        return;
    }
    watchInput(false);
    // Emptied before the call, so the callback can itself call whenIdle without its new wait being
    // cleared.
    const Idle idle = std::exchange(m_idle, nullptr);
    idle();
}

void QtUserActivity::watchInput(bool on) {
    if (on == m_watchingInput)
        return;
    m_watchingInput = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool QtUserActivity::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The timer is left running; check() works out the remaining time.
        m_sinceInput.restart();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace larnowe
