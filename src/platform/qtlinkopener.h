/*
 * Opens links with whatever handler the desktop has set for them.
 */
#pragma once

#include "platform/linkopener.h"

namespace larnowe {

class QtLinkOpener final : public LinkOpener {
public:
    void openLink(const QString& target) override;
};

} // namespace larnowe
