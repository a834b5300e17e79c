#include "platform/journalwriter.h"

#include "platform/journalfolder.h"

#include <QtGlobal>
#include <cerrno>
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

void JournalWriter::writeBase(int serial, std::function<Base()> make,
                              std::vector<JournalEdit> edits) {
    if (!make)
        return;
    post(serial, [&](Pending& p) {
        // The base holds all the edits queued before it, in the edits it
        // brings along. A removal still goes first: until the base is on
        // disk, no entry is better than an old one.
        const bool removing = p.remove;
        p = Pending();
        p.remove = removing;
        p.base = std::move(make);
        p.baseEdits = std::move(edits);
    });
}

void JournalWriter::append(int serial, std::vector<JournalEdit> edits) {
    post(serial, [&](Pending& p) {
        p.appends.insert(p.appends.end(), std::make_move_iterator(edits.begin()),
                         std::make_move_iterator(edits.end()));
    });
}

void JournalWriter::adopted(int serial, JournalTail tail) {
    post(serial, [&](Pending& p) {
        p = Pending();
        p.adopted = tail;
    });
}

void JournalWriter::remove(int serial) {
    post(serial, [](Pending& p) {
        p = Pending();
        p.remove = true;
    });
}

void JournalWriter::waitForDone() {
    m_pool.waitForDone();
}

void JournalWriter::post(int serial, const std::function<void(Pending&)>& change) {
    bool queued = false;
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        queued = m_pending.contains(serial);
        change(m_pending[serial]);
    }
    if (!queued)
        m_pool.start([this, serial] { run(serial); });
}

void JournalWriter::run(int serial) {
    Pending job;
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        auto it = m_pending.find(serial);
        if (it == m_pending.end())
            return;
        job = std::move(it->second);
        m_pending.erase(it);
    }
    if (job.remove) {
        m_onDisk.erase(serial);
        report({serial, m_folder.removeEntry(serial), false}, true);
        if (!job.base)
            return;
    }
    // Only this thread touches what is on disk.
    OnDisk& disk = m_onDisk[serial];
    if (job.base) {
        writeBaseNow(serial, job, disk);
    } else if (job.adopted) {
        disk.tail = job.adopted;
        disk.unwritten.clear();
    }
    if (!job.appends.empty() || !disk.unwritten.empty())
        appendNow(serial, std::move(job.appends), disk);
}

void JournalWriter::writeBaseNow(int serial, Pending& job, OnDisk& disk) {
    disk.unwritten.clear();
    const Base base = job.base();
    std::vector<std::string_view> pieces;
    pieces.reserve(base.bytes.record.size() + 2);
    pieces.push_back(base.bytes.head);
    pieces.insert(pieces.end(), base.bytes.record.begin(), base.bytes.record.end());
    JournalTail tail;
    const std::string edits = encodeBaseEdits(base.bytes, job.baseEdits, tail);
    pieces.push_back(edits);
    const int err = m_folder.writeEntry(serial, pieces);
    if (err == 0)
        disk.tail = tail;
    else
        disk.tail.reset();
    report({serial, err, err != 0}, false);
}

void JournalWriter::appendNow(int serial, std::vector<JournalEdit> edits, OnDisk& disk) {
    if (!disk.tail) {
        // The base these follow is not on disk: the next base brings them.
        report({serial, EIO, true}, false);
        return;
    }
    if (!disk.unwritten.empty()) {
        edits.insert(edits.begin(), std::make_move_iterator(disk.unwritten.begin()),
                     std::make_move_iterator(disk.unwritten.end()));
        disk.unwritten.clear();
    }
    JournalTail tail = *disk.tail;
    std::string bytes;
    for (const JournalEdit& edit : edits)
        appendJournalEdit(bytes, edit, tail);
    const JournalFolder::Appended appended = m_folder.appendEntry(serial, disk.tail->size, bytes);
    const int err = appended.status.error();
    const bool lost = appended.lost;
    if (appended.status) {
        disk.tail = tail;
    } else if (lost) {
        disk.tail.reset();
    } else {
        // Tried again with the next append, from the same place.
        disk.unwritten = std::move(edits);
    }
    report({serial, err, lost}, false);
}

void JournalWriter::report(const Result& result, bool removing) {
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        if (result.err == 0) {
            m_failing = false;
        } else {
            // The first failure of a run of them goes to standard error; the
            // user is told by the one that asked for the write, when it
            // suits them.
            if (!m_failing)
                qWarning("Larnowe: the recovery journal in %s could not %s entry %d: %s",
                         m_folder.path().c_str(), removing ? "remove" : "write", result.serial,
                         std::strerror(result.err));
            m_failing = true;
        }
    }
    if (!removing && m_written)
        m_written(result);
}

} // namespace larnowe
