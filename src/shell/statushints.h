#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace larnowe {

// Feeds the status line with the current hint: the highlighted item of an
// open menu, otherwise (whenever the program becomes idle) the hint of the
// control under the mouse pointer or of its nearest parent that has one.
class StatusHints final : public QObject {
    Q_OBJECT
public:
    explicit StatusHints(QObject* parent = nullptr);

    // The hint of the control at a point, walking up through its parents.
    static QString hintFor(QWidget* widget);

    void refresh(); // the idle-time rule, run now

signals:
    void hintChanged(const QString& hint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void idle();
    void setHint(const QString& hint);
    QString m_current;
    bool m_first = true;
    // Something may have changed what is under the pointer since the last
    // look: finding out asks the window system where the pointer is.
    bool m_stale = true;
};

} // namespace larnowe
