#include "core/journaldebounce.h"

#include <algorithm>

namespace larnowe {

void JournalDebounce::onEdit(TimePoint now) {
    if (!m_firstUnwritten) {
        m_firstUnwritten = now;
        m_lastEdit = now;
        return;
    }
    m_lastEdit = std::max(m_lastEdit, now);
}

void JournalDebounce::onSnapshot(TimePoint now) {
    if (!m_firstUnwritten)
        return;
    if (m_lastEdit <= now) {
        m_firstUnwritten.reset();
        return;
    }
    // Some edits came after now. The first of them is not kept, so now stands
    // in for it: the deadline can only come early, never late.
    m_firstUnwritten = std::max(*m_firstUnwritten, now);
}

std::optional<JournalDebounce::TimePoint> JournalDebounce::dueAt() const {
    if (!m_firstUnwritten)
        return std::nullopt;
    return std::min(m_lastEdit + kQuiet, *m_firstUnwritten + kMaxDelay);
}

} // namespace larnowe
