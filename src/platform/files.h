#pragma once

#include "core/ovkrecord.h"
#include "platform/result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

namespace larnowe {

// A file opened for reading with a shared lock: others may read it too, no
// one may write it meanwhile. Closed when destroyed.
class ReadableFile : public ByteSource {};

// A file being written, held with an exclusive lock. Nothing replaces the file
// at its path until commit() succeeds, so a failed or abandoned write leaves
// the previous file whole. (Where only writing in place is possible, the old
// content is put back instead, and a copy of it is kept until then.) Once a
// write() has failed, every later one does too, and commit() reports it.
class WritableFile : public ByteSink {
public:
    // Syncs, closes and puts the new content in place. On failure, the first
    // one of the writes or of these steps; the old file is then as cancel()
    // leaves it.
    virtual Status commit() = 0;
    // Gives the write up: the old file stays, or is put back where the write
    // went in place. Runs on destruction unless commit() or cancel() has run.
    virtual void cancel() = 0;
    // After a failed commit() or a cancel(): where a copy of the old file is
    // kept because the old content could not be put back. Empty when the
    // file at the path is whole.
    virtual QString keptCopy() const { return {}; }
};

// What the start-up found of writes in place that a kill or a crash cut off.
struct InterruptedSaves final {
    QStringList undone; // files put back as they were before the write
    // Files that could not be put back, each with where its old content is kept.
    QList<std::pair<QString, QString>> kept;
    bool isEmpty() const { return undone.isEmpty() && kept.isEmpty(); }
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Relative paths resolve against the current directory at the moment of
    // the call. A file that opened is never null.
    virtual Result<std::unique_ptr<ReadableFile>> openRead(const QString& path) = 0;
    virtual Result<std::unique_ptr<WritableFile>> openWrite(const QString& path) = 0;
    // Finishes or undoes the writes in place of runs that have ended, so each
    // file is whole again; for the start-up, before anything is read.
    virtual InterruptedSaves repairInterruptedSaves() { return {}; }
};

// What became of writing a whole file.
struct [[nodiscard]] WriteOutcome final {
    enum Kind {
        Written,
        Refused, // nothing was written: the file did not open for writing, or may not be
        Failed   // writing failed once the file was open
    };
    Kind kind = Written;
    int error = 0;    // the errno value, where there is one
    QString keptCopy; // Failed: where the old content is, when it could not be put back

    explicit operator bool() const { return kind == Written; }
};

// What a Failed write tells the user: the input/output error and, for one in
// place that could not be undone, where the old content is.
QString failedWriteText(const WriteOutcome& failed);

// Opens path for writing, lets fill write the whole content and puts it in
// place; the file is closed by the time this returns.
WriteOutcome writeFile(FileSystem& files, const QString& path,
                       const std::function<void(ByteSink&)>& fill);

} // namespace larnowe
