/*
 * Checks a main window's commands against whether a document is open, and reads the entries of its
 * window menu. Both work through the window's own actions and buttons, looked up by name.
 */
#include "commandchecks.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace larnowe::test {

namespace {

const char* const kEnabledRows[] = {"FileCloseItem", "FileSaveItem", "FileSaveAsItem", "Print1",
                                    "Close1",        "Save1",        "SaveAs1",        "Print2"};
const char* const kButtonRows[] = {"SaveBtn",      "SpeedButton2", "SpeedButton5",
                                   "SpeedButton6", "SpeedButton7", "SpeedButton8"};
const char* const kMenuRows[] = {"Window1", "Edit", "Edit1", "Window2"};

} // namespace

// A failing QVERIFY2 returns from this function only, so the rows after it go unchecked while the
// calling test carries on.
void verifyCommandState(MainWindow& m, bool open) {
    for (const char* n : kEnabledRows)
        QVERIFY2(m.action(n)->isEnabled() == open, n);
    for (const char* n : kButtonRows)
        QVERIFY2(m.button(n)->isEnabled() == open, n);
    for (const char* n : kMenuRows)
        QVERIFY2(m.action(n)->isVisible() == open, n);
    // Items inside the hidden menus are never disabled.
    for (const char* n : {"Undo1", "Cut1", "Copy1", "Paste1", "Undo2", "Paste2", "Cascade1",
                          "WindowTileItem", "WindowArrangeItem"})
        QVERIFY2(m.action(n)->isEnabled(), n);
}

QList<WindowListEntry> windowList(MainWindow& m) {
    // Runs whatever is connected to the signal, as opening the menu would, without showing it.
    emit m.windowMenu()->aboutToShow();
    QList<WindowListEntry> out;
    bool afterSeparator = false;
    for (QAction* a : m.windowMenu()->actions()) {
        if (a->isSeparator()) {
            afterSeparator = true;
            continue;
        }
        // Entries count only after the first separator; a menu without one gives an empty list.
        if (afterSeparator)
            out.append({a->text(), a->isChecked()});
    }
    return out;
}

} // namespace larnowe::test
