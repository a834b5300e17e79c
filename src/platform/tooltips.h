#pragma once

#include <QObject>

namespace larnowe {

// The application-wide switch for tool tips and their timing. Installed as
// an application event filter; the wake-up delay reaches Qt through a proxy
// style, the display time through showing each tip ourselves.
class ToolTips final : public QObject {
    Q_OBJECT
public:
    explicit ToolTips(QObject* parent = nullptr);

    void install(); // once, on the QApplication, before windows are made

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    int wakeUpDelay() const { return m_delay; }
    int displayTime() const { return m_display; }
    void setTiming(int delayMs, int displayMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_enabled = true;
    int m_delay = 500;
    int m_display = 2500;
};

} // namespace larnowe
