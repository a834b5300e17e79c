#include "shell/statushints.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QWidget>

namespace larnowe {

StatusHints::StatusHints(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &StatusHints::idle);
}

namespace {

// Events after which the control under the pointer, and its hint, are what
// they were: typing, and the painting and timers that follow it. Looking
// again after each key would cost round trips to the window system.
bool leavesPointerAsItWas(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::InputMethodQuery:
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Timer:
    case QEvent::MetaCall:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::FocusAboutToChange:
    case QEvent::CursorChange:
        return true;
    default:
        return false;
    }
}

} // namespace

QString StatusHints::hintFor(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (!w->statusTip().isEmpty())
            return w->statusTip();
        if (w->isWindow())
            break;
    }
    return {};
}

void StatusHints::idle() {
    if (!m_stale && !QApplication::activePopupWidget())
        return;
    refresh();
}

void StatusHints::refresh() {
    m_stale = false;
    // While a menu is open its highlighted item owns the line. Qt announces an
    // item only when the highlight moves, so a parent item that is highlighted
    // again when its sub-menu closes by keyboard is announced here.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        const auto* menu = qobject_cast<QMenu*>(popup);
        const QAction* item = menu ? menu->activeAction() : nullptr;
        if (item && item->isEnabled() && !item->isSeparator())
            setHint(item->statusTip());
        return;
    }
    setHint(hintFor(QApplication::widgetAt(QCursor::pos())));
}

void StatusHints::setHint(const QString& hint) {
    if (!m_first && hint == m_current)
        return;
    m_first = false;
    m_current = hint;
    emit hintChanged(hint);
}

bool StatusHints::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::StatusTip) {
        if (!leavesPointerAsItWas(event->type()))
            m_stale = true;
        return false;
    }
    // Menus announce their highlighted item (or an empty text on leaving): a
    // menu-bar menu to itself, a pop-up menu to the item's parent. Every
    // other status tip is Qt's own hover tip, which refresh() replaces with
    // the parent-walking rule.
    if (qobject_cast<QMenu*>(watched) || qobject_cast<QMenuBar*>(watched) ||
        qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        setHint(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
}

} // namespace larnowe
