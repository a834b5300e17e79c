#pragma once

// The journal entry check fed as a reader on a stream would feed it, shared by
// the journal's tests and its fuzzer.

#include "core/journal.h"

#include <cstddef>
#include <string_view>

namespace larnowe::test {

// The verdict on the bytes fed in pieces of `piece` bytes.
inline JournalRefusal checkInPieces(std::string_view bytes, std::size_t piece) {
    JournalEntryCheck check(bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        if (!check.feed(bytes.substr(at, piece)))
            break;
    return check.verdict();
}

} // namespace larnowe::test
