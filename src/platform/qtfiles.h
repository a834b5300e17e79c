/*
 * Opens files for reading or writing; a null result comes with an errno value in error.
 */
#pragma once

#include "platform/files.h"

namespace larnowe {

class QtFileSystem final : public FileSystem {
public:
    std::unique_ptr<ReadableFile> openRead(const QString& path, int& error) override;
    std::unique_ptr<WritableFile> openWrite(const QString& path, int& error) override;
};

} // namespace larnowe
