/*
 * A proxy style answers Qt's wake-up delay query. An application event filter blocks widget tips
 * or shows them with the chosen display time. Both read ToolTips live, so later setTiming() calls
 * need no reinstall.
 */
#include "platform/tooltips.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QToolTip>
#include <QWidget>

namespace larnowe {

namespace {

class HintTimingStyle final : public QProxyStyle {
public:
    explicit HintTimingStyle(const ToolTips* tips) : m_tips(tips) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == SH_ToolTip_WakeUpDelay && m_tips)
            return m_tips->wakeUpDelay();
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

private:
    // Becomes null if ToolTips dies before the application-owned style, which then uses the base
    // delay.
    QPointer<const ToolTips> m_tips;
};

} // namespace

ToolTips::ToolTips(QObject* parent) : QObject(parent) {}

void ToolTips::install() {
    QApplication::setStyle(new HintTimingStyle(this));
    qApp->installEventFilter(this);
}

void ToolTips::setTiming(int delayMs, int displayMs) {
    m_delay = delayMs;
    m_display = displayMs;
}

bool ToolTips::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    // Consumed, so widgets that make their own tips stay silent too.
    if (!m_enabled)
        return true;
    auto* widget = static_cast<QWidget*>(watched);
    // Left to the widget, which may build a tip itself, as item views do.
    if (widget->toolTip().isEmpty())
        return false;
    auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), widget->toolTip(), widget, {}, m_display);
    return true;
}

} // namespace larnowe
