/*
 * Implements Shell's link opening and holds no state of its own.
 */
#pragma once

#include "platform/shell.h"

namespace larnowe {

class QtShell final : public Shell {
public:
    void openLink(const QString& target) override;
};

} // namespace larnowe
