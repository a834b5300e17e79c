#pragma once

// The main window's commands as the user sees them: the rows of the command
// state and the Window menu's list of recipe windows.

#include "shell/mainwindow.h"

#include <QList>
#include <QString>

namespace larnowe::test {

// Every row of the command-state rule in its state for "some recipe window
// open" (true) or "none open".
void verifyCommandState(MainWindow& m, bool open);

struct WindowListEntry {
    QString text;
    bool checked;
};

// The recipe windows listed in the Window menu, made as the menu is about to
// show.
QList<WindowListEntry> windowList(MainWindow& m);

} // namespace larnowe::test
