#include "platform/files.h"

namespace larnowe {

WriteOutcome writeFile(FileSystem& files, const QString& path,
                       const std::function<void(ByteSink&)>& fill) {
    Result<std::unique_ptr<WritableFile>> opened = files.openWrite(path);
    if (!opened)
        return {WriteOutcome::Refused, opened.error(), {}};
    Q_ASSERT(*opened);
    WritableFile& file = **opened;
    // A write that fails stops the content there, and commit() reports it;
    // the old file then stays, or is put back.
    fill(file);
    if (const Status saved = file.commit(); !saved)
        return {WriteOutcome::Failed, saved.error(), file.keptCopy()};
    return {};
}

} // namespace larnowe
