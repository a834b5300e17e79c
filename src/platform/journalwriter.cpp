#include "platform/journalwriter.h"

#include "platform/journalfolder.h"

#include <QtGlobal>
#include <cstring>

namespace larnowe {

JournalWriter::JournalWriter(JournalFolder& folder, WriteResult written)
    : m_folder(folder), m_written(std::move(written)) {
    // One thread: the jobs of one entry never overtake each other.
    m_pool.setMaxThreadCount(1);
}

JournalWriter::~JournalWriter() {
    waitForDone();
}

void JournalWriter::write(int serial, std::function<std::string()> bytes) {
    if (bytes)
        post(serial, std::move(bytes));
}

void JournalWriter::remove(int serial) {
    post(serial, Job());
}

void JournalWriter::waitForDone() {
    m_pool.waitForDone();
}

void JournalWriter::post(int serial, Job job) {
    bool queued = false;
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        queued = m_pending.contains(serial);
        m_pending[serial] = std::move(job);
    }
    if (!queued)
        m_pool.start([this, serial] { run(serial); });
}

void JournalWriter::run(int serial) {
    Job job;
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        auto it = m_pending.find(serial);
        if (it == m_pending.end())
            return;
        job = std::move(it->second);
        m_pending.erase(it);
    }
    const bool removing = !job;
    const int err = removing ? m_folder.removeEntry(serial) : m_folder.writeEntry(serial, job());
    report(serial, err, removing);
    if (!removing && m_written)
        m_written(err);
}

void JournalWriter::report(int serial, int err, bool removing) {
    const std::lock_guard<std::mutex> hold(m_mutex);
    if (err == 0) {
        m_failing = false;
        return;
    }
    // The first failure of a run of them goes to standard error; the user is
    // told by the one that asked for the write, when it suits them.
    if (!m_failing)
        qWarning("Larnowe: the recovery journal in %s could not %s entry %d: %s",
                 m_folder.path().c_str(), removing ? "remove" : "write", serial,
                 std::strerror(err));
    m_failing = true;
}

} // namespace larnowe
