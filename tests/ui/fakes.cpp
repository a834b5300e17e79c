/*
 * Answers dialogs from queues the test fills, logging each request, and puts faults on top of real
 * file access. An open either fails outright while its failure counter lasts, or goes to the real
 * layer, whose reader or writer is wrapped only when a later fault is asked for. The fault
 * settings are copied into the wrapper at that moment, so they must be set before the file is
 * opened.
 */
#include "fakes.h"

#include <QFile>
#include <cerrno>

namespace larnowe::test {

MessageBoxes::Button FakeMessageBoxes::ask(Kind kind, const QString& text, Buttons buttons) {
    calls.append({Call::Ask, kind, text, buttons});
    // The call is already logged and the answer not yet taken, so the callback can inspect the one
    // and still queue the other.
    if (onShow)
        onShow();
    return answers.isEmpty() ? None : answers.takeFirst();
}

void FakeMessageBoxes::generalError(const QString& text) {
    // Uses up no queued answer, since this box returns nothing.
    calls.append({Call::General, Kind::Error, text, Ok});
    if (onShow)
        onShow();
}

QStringList FakeMessageBoxes::texts() const {
    QStringList out;
    for (const Call& c : calls)
        out << c.text;
    return out;
}

QString FakeFileDialogs::openFile(const Request& request) {
    openRequests.append(request);
    return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
}

QString FakeFileDialogs::saveFile(const Request& request) {
    saveRequests.append(request);
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

namespace {

// Delivers the real bytes up to a limit, then fails every read. A file shorter than the limit
// reaches its normal end first and never shows the fault.
class FaultyReader final : public ReadableFile {
public:
    FaultyReader(std::unique_ptr<ReadableFile> real, long failAfter, int err)
        : m_real(std::move(real)), m_failAfter(failAfter), m_errno(err) {}
    long read(char* buf, std::size_t n) override {
        if (m_failAfter >= 0) {
            if (m_delivered >= m_failAfter) {
                m_error = m_errno;
                return -1;
            }
            // Cuts the read so the limit is met exactly: with failAfter 10, reads of 8 bytes give
            // 8, then 2, then -1.
            n = std::min<std::size_t>(n, std::size_t(m_failAfter - m_delivered));
        }
        const long got = m_real->read(buf, n);
        if (got > 0)
            m_delivered += got;
        if (got < 0)
            m_error = m_real->lastError();
        return got;
    }
    int lastError() const override { return m_error; }

private:
    std::unique_ptr<ReadableFile> m_real;
    long m_failAfter;
    int m_errno;
    long m_delivered = 0;
    int m_error = 0;
};

// Once a fault has struck, the writer stays failed: further writes are refused and commit reports
// the same errno without reaching the real commit.
class FaultyWriter final : public WritableFile {
public:
    FaultyWriter(std::unique_ptr<WritableFile> real, int failCall, int err, bool failCommit)
        : m_real(std::move(real)), m_failCall(failCall), m_errno(err), m_failCommit(failCommit) {}
    bool write(const char* data, std::size_t n) override {
        if (m_error)
            return false;
        // Counting starts at 1, so a failCall of 0 never matches.
        if (++m_calls == m_failCall) {
            m_error = m_errno;
            return false;
        }
        return m_real->write(data, n);
    }
    Status commit() override {
        if (!m_error && m_failCommit)
            m_error = m_errno; // the real writer is dropped uncommitted
        if (m_error) {
            m_real->cancel();
            return Failure{m_error};
        }
        return m_real->commit();
    }
    void cancel() override { m_real->cancel(); }
    QString keptCopy() const override { return m_real->keptCopy(); }

private:
    std::unique_ptr<WritableFile> m_real;
    int m_failCall;
    int m_errno;
    bool m_failCommit;
    int m_calls = 0;
    int m_error = 0;
};

} // namespace

Result<std::unique_ptr<ReadableFile>> FaultyFileSystem::openRead(const QString& path) {
    ++openReadCalls;
    // The counter alone decides; an errno set without it has no effect, and a counter without an
    // errno gives EIO.
    if (readFailures > 0) {
        --readFailures;
        return Failure{failOpenRead != 0 ? failOpenRead : EIO};
    }
    auto real = m_real.openRead(path);
    // A genuine open error is handed back unchanged.
    if (!real || failReadAfter < 0)
        return real;
    return std::unique_ptr<ReadableFile>(
        std::make_unique<FaultyReader>(std::move(*real), failReadAfter, failReadErrno));
}

Result<std::unique_ptr<WritableFile>> FaultyFileSystem::openWrite(const QString& path) {
    ++openWriteCalls;
    if (writeOpenFailures > 0) {
        --writeOpenFailures;
        return Failure{failOpenWrite != 0 ? failOpenWrite : EIO};
    }
    auto real = m_real.openWrite(path);
    if (!real || (failWriteCall == 0 && !failCommit))
        return real;
    // Each writer counts its own calls, so a failWriteCall of 3 hits the third write of every
    // writer opened while it is set.
    return std::unique_ptr<WritableFile>(std::make_unique<FaultyWriter>(
        std::move(*real), failWriteCall, failWriteErrno, failCommit));
}

// Goes straight to the disk, past the injected faults and call counters. A file that cannot be
// opened reads as empty.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content; the bytes are flushed as f closes on return.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace larnowe::test
