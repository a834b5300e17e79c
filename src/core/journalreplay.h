#pragma once

#include "core/journallog.h"
#include "core/recipefields.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Recovery makes a journal entry's edits on the fields' texts here, before
// the texts meet a window: each edit costs what it changes, not a layout of
// the field, so thousands of them on a text of many megabytes take a
// fraction of what putting the text in the window takes.

namespace larnowe {

// A text of UTF-16 code units, as a window counts a field's text, that takes
// edits anywhere: it is held in chunks of a few thousand units, so an edit
// moves no more than a chunk's units and finds its place among the chunks'
// sizes.
class ReplayText final {
public:
    explicit ReplayText(std::u16string_view text = {});

    std::uint64_t size() const { return m_size; }
    // `removed` units at `position` give way to `added`; false, and nothing
    // changes, when they lie beyond the text.
    bool replace(std::uint64_t position, std::uint64_t removed, std::u16string_view added);
    std::u16string text() const;

    // Chunks grow to twice this before they are split.
    static constexpr std::size_t kChunkUnits = 16384;

private:
    void insertAt(std::size_t chunk, std::size_t offset, std::u16string_view added);

    std::vector<std::u16string> m_chunks; // at least one, maybe empty
    std::uint64_t m_size = 0;
};

// The UTF-16 of UTF-8 text; a byte sequence that is not UTF-8 gives U+FFFD
// for each byte of it (edit records hold strict UTF-8 only).
std::u16string utf16Of(std::string_view utf8);

using FieldTexts = std::array<std::u16string, kRecipeFieldCount>;

// Makes the edits on the fields' texts, in order, and says which fields they
// touched. False at the first edit that does not fit its field's text (the
// log reader lets none through), the edits before it made.
bool replayJournalEdits(FieldTexts& texts, const std::vector<JournalEdit>& edits,
                        std::array<bool, kRecipeFieldCount>& touched);

} // namespace larnowe
