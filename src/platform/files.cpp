#include "platform/files.h"

#include "core/errortext.h"

namespace larnowe {

QString failedWriteText(const WriteOutcome& failed) {
    Q_ASSERT(failed.kind == WriteOutcome::Failed);
    return QString::fromStdString(writeErrorText(failed.error, failed.keptCopy.toStdString()));
}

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
