/*
 * Asks the user for a path; an empty string means the dialog was cancelled.
 */
#pragma once

#include "platform/filedialogs.h"

namespace larnowe {

class QtFileDialogs final : public FileDialogs {
public:
    QString openFile(const Request& request) override;
    QString saveFile(const Request& request) override;
};

} // namespace larnowe
