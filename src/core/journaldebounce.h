#pragma once

#include <chrono>
#include <optional>

namespace larnowe {

// When a recipe window's journal entry is due to be written. The entry trails
// the edits: it is written after half a second without an edit, and at the
// latest two seconds after the first edit it does not yet hold, so steady
// typing is still written every two seconds. Times come from the caller; this
// never reads a clock.
class JournalDebounce final {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::milliseconds kQuiet{500};
    static constexpr std::chrono::milliseconds kMaxDelay{2000};

    // The fields changed at now.
    void onEdit(TimePoint now);
    // A snapshot of the fields as of now is being written: it holds every edit
    // up to now. Edits reported with a later time stay pending.
    void onSnapshot(TimePoint now);
    // The recipe was saved to its file: the entry is not needed any more.
    void onSaved() { clear(); }
    // Nothing pending (the window's changes were dropped).
    void clear() { m_firstUnwritten.reset(); }

    bool pending() const { return m_firstUnwritten.has_value(); }
    // When the next write is due, or nullopt when there is nothing to write.
    std::optional<TimePoint> dueAt() const;
    // No edit for kQuiet up to now; a save or a snapshot does not count as one.
    bool quietAt(TimePoint now) const { return now - m_lastEdit >= kQuiet; }

private:
    std::optional<TimePoint> m_firstUnwritten;
    TimePoint m_lastEdit{};
};

} // namespace larnowe
