#include "platform/qtfiles.h"

#include <cerrno>

namespace larnowe {

std::unique_ptr<ReadableFile> QtFileSystem::openRead(const QString&, int& error) {
    error = ENOSYS;
    return nullptr;
}

std::unique_ptr<WritableFile> QtFileSystem::openWrite(const QString&, int& error) {
    error = ENOSYS;
    return nullptr;
}

} // namespace larnowe
