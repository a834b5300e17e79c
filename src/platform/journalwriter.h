#pragma once

#include <QThreadPool>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace larnowe {

class JournalFolder;

// Writes and removes journal entries on a worker thread of its own, so the
// user-interface thread never waits for the disk. Each entry's jobs run in
// the order given; a job that has not started yet is replaced by a later one
// for the same entry, so only the latest snapshot is written.
class JournalWriter final {
public:
    // Called on the worker thread with each entry write's outcome, 0 or errno.
    using WriteResult = std::function<void(int err)>;

    explicit JournalWriter(JournalFolder& folder, WriteResult written = {});
    // Finishes every job given.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // bytes runs on the worker and makes the entry's content.
    void write(int serial, std::function<std::string()> bytes);
    void remove(int serial);
    // Returns once every job given so far has run.
    void waitForDone();

private:
    // An empty function removes the entry.
    using Job = std::function<std::string()>;
    void post(int serial, Job job);
    void run(int serial);
    void report(int serial, int err, bool removing);

    JournalFolder& m_folder;
    WriteResult m_written;
    std::mutex m_mutex;
    std::map<int, Job> m_pending; // per entry, the job still to run
    bool m_failing = false;       // the last job failed: said once, until one succeeds
    QThreadPool m_pool;
};

} // namespace larnowe
