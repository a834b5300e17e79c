#pragma once

#include <QString>
#include <QStringList>

namespace larnowe {

// The open and save dialogs.
class FileDialogs {
public:
    struct Request {
        QString title;
        QStringList filters;   // "Text Files (*.txt)", ...; the first is selected
        QString defaultSuffix; // added when the typed name has none
        QString initialDir;
        QString proposed;              // open: the last full path; save: the proposed file name
        bool mustExist = false;        // open: only an existing file in an existing folder
        bool confirmOverwrite = false; // save: ask before replacing an existing file
    };
    virtual ~FileDialogs() = default;
    // Both return the chosen path, or an empty string when cancelled.
    virtual QString openFile(const Request& request) = 0;
    virtual QString saveFile(const Request& request) = 0;
};

} // namespace larnowe
