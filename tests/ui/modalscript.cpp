/*
 * Polls every 20 ms for an active modal widget and hands it to the first waiting step once that
 * step's ready check passes. At most one step runs per tick, and later steps wait behind the
 * first.
 */
#include "modalscript.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>

namespace larnowe::test {

ModalScript::ModalScript() {
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
    m_timer.start();
}

void ModalScript::add(Ready ready, Step step) {
    m_steps.append({std::move(ready), std::move(step)});
}

bool ModalScript::holdsFocus(QWidget* w) {
    QWidget* focus = QApplication::focusWidget();
    return focus && w->isAncestorOf(focus);
}

void ModalScript::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (m_steps.isEmpty() || !modal || !m_steps.first().ready(modal))
        return;
    const Step step = m_steps.takeFirst().step;
    // The step may close and destroy the dialog; the guard then turns null, so reject() is not
    // called on a dead object.
    const QPointer<QWidget> guard(modal);
    step(modal);
    // A failed check must not leave the dialog waiting for the watchdog.
    if (QTest::currentTestFailed() && guard)
        if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
            dialog->reject();
}

} // namespace larnowe::test
