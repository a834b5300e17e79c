#pragma once

#include "platform/fileio.h"
#include "platform/files.h"

namespace larnowe {

// Recipes and larn.ini on the local file system: shared readers, one
// exclusive writer, and a failed or cut-off write never leaves a torn file.
class PosixFileSystem final : public FileSystem {
public:
    explicit PosixFileSystem(FileSyscalls calls = FileSyscalls::real());

    Result<std::unique_ptr<ReadableFile>> openRead(const QString& path) override;
    Result<std::unique_ptr<WritableFile>> openWrite(const QString& path) override;
    InterruptedSaves repairInterruptedSaves() override;

private:
    FileSyscalls m_calls;
};

} // namespace larnowe
