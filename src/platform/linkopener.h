#pragma once

#include <QString>

namespace larnowe {

// The desktop's handler for links (mail and web), via xdg-open.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // The result is deliberately not reported: a link that cannot be opened says nothing.
    virtual void openLink(const QString& target) = 0;
};

} // namespace larnowe
