#pragma once

#include "core/recipefields.h"
#include "core/recordtext.h"
#include "core/utf8.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The edit log of a recovery journal entry (journal.h): after the entry's
// base, one record per edit, appended as the user types, so that what a
// journal write costs follows what was typed rather than the recipe's size.
//
//   edit <seq> <field> <position> <removed> <n> <hash>\n
//   <n bytes: the added text, UTF-8>\n
//
// seq counts from 1 after the base; field is the file-order index (0..4);
// position and removed count UTF-16 code units of the field's text as the
// window shows it (a memo's line ends one "\n" each); hash is the XXH64 of
// "<seq> <field> <position> <removed> <n>" and the text, seeded with the
// previous record's hash (the base's for the first), in 16 lower-case hex
// digits. A record is only ever read after every one before it, so one that
// is torn, out of order, not vouched for by its hash or that does not fit
// the text ends the log: it and everything after it are cut, never replayed.

namespace larnowe {

// One change of a field's text: `removed` units at `position` gave way to
// `added`.
struct JournalEdit final {
    int field = 0;
    std::uint64_t position = 0;
    std::uint64_t removed = 0;
    std::string added; // UTF-8

    friend bool operator==(const JournalEdit&, const JournalEdit&) = default;
};

// Each field's text length in UTF-16 code units, in file order.
using JournalFieldLengths = std::array<std::uint64_t, kRecipeFieldCount>;

// Where an entry goes on: its good bytes, the next record's number and the
// hash the next record is chained to.
struct JournalTail final {
    std::uint64_t size = 0;
    std::uint64_t nextSeq = 1;
    std::uint64_t hash = 0;

    friend bool operator==(const JournalTail&, const JournalTail&) = default;
};

// Appends the edit's record to out, numbered tail.nextSeq and chained to
// tail.hash, and moves the tail past it.
void appendJournalEdit(std::string& out, const JournalEdit& edit, JournalTail& tail);

// The records at the start of log, up to the first that has to be cut.
// lengths: the fields' lengths before the first record, checked and kept up
// to date record by record; tail: where log starts (the base's end, the
// first record's number, the base's hash), moved past the last record taken.
// Linear in the bytes taken; never looks further into a line than any
// record's first line reaches.
std::vector<JournalEdit> readJournalLog(std::string_view log, JournalFieldLengths& lengths,
                                        JournalTail& tail);

} // namespace larnowe
