#pragma once

#include "platform/platform.h"

#include <memory>

namespace larnowe {

// Owns the real Qt/POSIX services; the print service is the print module's.
class QtPlatform final {
public:
    QtPlatform();
    ~QtPlatform();
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    const Platform& services() const { return m_services; }

private:
    struct Owned;
    std::unique_ptr<Owned> m_owned;
    Platform m_services;
};

} // namespace larnowe
