#pragma once

#include "platform/platform.h"

#include <memory>

namespace larnowe {

class PrintService;

// Owns the real Qt/POSIX services. The print service is built by the printing
// layer on top of its own dialogs and handed in.
class QtPlatform final {
public:
    explicit QtPlatform(PrintService& printing);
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
