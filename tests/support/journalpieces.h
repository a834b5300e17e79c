#pragma once

// Journal entries as the program writes them, and the entry check fed as a
// reader on a stream would feed it, shared by the journal's tests and its
// fuzzer.

#include "core/journal.h"
#include "core/journallog.h"
#include "core/ovkrecord.h"
#include "core/recipefields.h"
#include "core/utf8.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace larnowe::test {

// An entry's bytes as the journal's writer puts them on disk: the head, the
// record, then each edit chained to the one before.
inline std::string journalEntryBytes(const JournalEntry& e) {
    const JournalBase base = encodeJournalBase(
        e.filePath, e.caption, std::vector<std::string_view>{e.record}, e.baseLengths);
    JournalTail tail;
    return base.head + e.record + encodeBaseEdits(base, e.edits, tail);
}

// The lengths a window shows a record of UTF-8 text with: a memo's CR LF is
// one line end.
inline JournalFieldLengths shownLengths(std::string_view record) {
    const LoadResult loaded = decodeRecipe(record);
    JournalFieldLengths lengths{};
    for (const RecipeField f : kRecipeFieldOrder) {
        const std::string& bytes = fieldAt(loaded.fields, f);
        std::uint64_t n = utf16Length(bytes);
        if (isMultiLine(f))
            for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
                 at = bytes.find("\r\n", at + 2))
                --n;
        lengths[std::size_t(f)] = n;
    }
    return lengths;
}

// A recipe's entry with no edits, as the journal starts one.
inline std::string journalEntryBytes(std::string_view path, std::string_view caption,
                                     std::string_view record) {
    return journalEntryBytes(JournalEntry{std::string(path), std::string(caption),
                                          std::string(record), shownLengths(record)});
}

// The verdict on the bytes fed in pieces of `piece` bytes.
inline JournalRefusal checkInPieces(std::string_view bytes, std::size_t piece) {
    JournalEntryCheck check(bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        if (!check.feed(bytes.substr(at, piece)))
            break;
    return check.verdict();
}

} // namespace larnowe::test
