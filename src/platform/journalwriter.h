#pragma once

#include "core/journal.h"
#include "core/journallog.h"

#include <QThreadPool>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larnowe {

class JournalFolder;

// Writes, appends to and removes journal entries on a worker thread of its
// own, so the user-interface thread never waits for the disk, nor encodes
// more than what was typed. Each entry's jobs run in the order given; edits
// given to append are never dropped, but a new base takes the place of the
// appends queued before it, and a removal of everything queued.
class JournalWriter final {
public:
    struct Result {
        int serial = 0;
        int err = 0; // 0 or errno
        // The entry on disk no longer holds every edit given: only a new base
        // (with the edits since the last one) puts it right.
        bool needsBase = false;
    };
    // Called on the worker thread with each write's or append's outcome.
    using WriteResult = std::function<void(const Result&)>;

    // An entry's base as it goes to disk, its record's pieces kept alive by
    // `keep`.
    struct Base {
        JournalBase bytes;
        std::shared_ptr<const void> keep;
    };

    explicit JournalWriter(JournalFolder& folder, WriteResult written = {});
    // Finishes every job given.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Writes the entry anew: the base `make` gives on the worker, then edits.
    void writeBase(int serial, std::function<Base()> make, std::vector<JournalEdit> edits);
    // Appends edits to the entry, after those given before.
    void append(int serial, std::vector<JournalEdit> edits);
    // The entry is on disk already (an orphan renamed into place): appending
    // goes on from tail, cutting whatever lies beyond it.
    void adopted(int serial, JournalTail tail);
    void remove(int serial);
    // Returns once every job given so far has run.
    void waitForDone();

private:
    // What is still to run for an entry, in this order.
    struct Pending {
        bool remove = false;
        std::function<Base()> base;
        std::vector<JournalEdit> baseEdits;
        std::optional<JournalTail> adopted;
        std::vector<JournalEdit> appends;
    };
    // What the worker knows of an entry on disk.
    struct OnDisk {
        std::optional<JournalTail> tail; // none: no entry of ours that holds every edit given
        // Edits whose append failed, which go before the next ones.
        std::vector<JournalEdit> unwritten;
    };

    void post(int serial, const std::function<void(Pending&)>& change);
    void run(int serial);
    void writeBaseNow(int serial, Pending& job, OnDisk& disk);
    void appendNow(int serial, std::vector<JournalEdit> edits, OnDisk& disk);
    void report(const Result& result, bool removing);

    JournalFolder& m_folder;
    WriteResult m_written;
    std::mutex m_mutex;
    std::map<int, Pending> m_pending; // per entry, the jobs still to run
    std::map<int, OnDisk> m_onDisk;   // the worker's own
    bool m_failing = false;           // the last job failed: said once, until one succeeds
    QThreadPool m_pool;
};

} // namespace larnowe
