#pragma once

#include "core/journal.h"
#include "platform/fileio.h"
#include "platform/result.h"

#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larnowe {

// The recovery journal's folder on disk: this run's entries, their temporary
// files and its session lock, and the entries that dead runs left behind.
// Everything but an entry's new content is reached through one descriptor of
// the folder, checked once when it is opened, so nothing leads out of it.
//
// Nothing touches the disk until the first entry is written or the folder is
// searched for orphans. Entries may be written and removed from any thread;
// claiming and adopting orphans is for the thread that asks the user.
class JournalFolder final {
public:
    // An entry bigger than this is not read.
    static constexpr std::size_t kMaxEntryBytes = std::size_t(256) << 20;

    // folder: the recovery folder, made (0700, with missing parents) when the
    // first entry is written. An empty folder keeps no journal. It and the
    // folder it is in are used only when they are the user's own and neither
    // group nor others may write to them (after following any link);
    // otherwise nothing is written or read there, and writing fails with
    // EPERM.
    explicit JournalFolder(std::string folder, FileSyscalls calls = FileSyscalls::real());
    // Gives up the claims and removes this run's lock: entries still here
    // from now on belong to a run that has ended.
    ~JournalFolder();
    JournalFolder(const JournalFolder&) = delete;
    JournalFolder& operator=(const JournalFolder&) = delete;

    const std::string& path() const { return m_folder; }
    const std::string& sessionId() const { return m_sessionId; }

    // Puts an entry in place whole, its bytes the pieces one after another:
    // temporary file, sync, rename, folder sync. On failure the previous
    // entry stays as it was. 0 or errno.
    int writeEntry(int serial, const std::vector<std::string_view>& pieces);
    int writeEntry(int serial, const std::string& bytes) {
        return writeEntry(serial, std::vector<std::string_view>{bytes});
    }
    // What an append came to. Lost: the entry is not there or lacks some of
    // its good bytes, so that only writing it whole helps.
    struct [[nodiscard]] Appended final {
        Status status;
        bool lost = false;
    };
    // Adds bytes to the end of the entry whose good bytes are the first `at`:
    // whatever a failed append left beyond them goes first. Synced.
    Appended appendEntry(int serial, std::uint64_t at, std::string_view bytes);
    // 0 when the entry is gone (or never was), else errno.
    int removeEntry(int serial);

    struct Orphan {
        std::string fileName;
        timespec modified{};
    };
    // The readable entries of runs that have ended, oldest first, each
    // checked through but not kept in memory. Their runs' locks are taken and
    // held until releaseClaims(), so another copy that starts meanwhile
    // neither offers nor touches them; those runs' temporary files (writes
    // cut off) are removed. An entry that is a link, not a regular file, not
    // the user's own, writable by others, too big or not a valid entry is
    // left alone and not returned. Fails, with why, when the folder exists
    // but may not be used; none when it is not there.
    Result<std::vector<Orphan>> claimOrphans();
    // A claimed orphan's entry, read whole; nullopt when it is no longer one
    // claimOrphans would return. *tail: where its edits go on.
    std::optional<JournalEntry> readOrphan(const std::string& orphanFileName,
                                           JournalTail* tail = nullptr);
    // Makes a claimed orphan this run's entry for serial (a rename).
    int adopt(const std::string& orphanFileName, int serial);
    int removeOrphan(const std::string& orphanFileName);
    // Removes the claimed runs' locks and lets them go.
    void releaseClaims();

private:
    int ensureSession();       // the folder made, opened and this run's lock held
    int openFolder(bool make); // m_dir
    int syncFolder() const;
    std::string entryPath(const std::string& name) const { return m_folder + '/' + name; }

    std::string m_folder;
    FileSyscalls m_calls;
    std::string m_sessionId;
    std::mutex m_mutex; // guards opening the folder and taking the lock
    int m_dir = -1;
    int m_lock = -1;
    std::map<std::string, int> m_claims; // a dead run's id -> its lock, held
};

} // namespace larnowe
