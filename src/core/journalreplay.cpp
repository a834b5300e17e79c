/*
 * Makes recovered edits on the fields' texts without rebuilding a whole text for each edit.
 * replayJournalEdits cuts a field's text into chunks at its first edit, turns each added text from
 * UTF-8 into UTF-16 and hands it to replace, which removes units in place and leaves insertion and
 * splitting to insertAt. The chunks are joined again at the end, whether the edits ran out or one
 * did not fit.
 */
#include "core/journalreplay.h"

#include "core/utf8.h"

#include <algorithm>
#include <memory>

namespace larnowe {

ReplayText::ReplayText(std::u16string_view text) : m_size(text.size()) {
    m_chunks.reserve(text.size() / kChunkUnits + 1);
    // The body runs once even for an empty text, so there is a chunk for replace to index.
    do {
        const std::size_t n = std::min(text.size(), kChunkUnits);
        m_chunks.emplace_back(text.substr(0, n));
        text.remove_prefix(n);
    } while (!text.empty());
}

bool ReplayText::replace(std::uint64_t position, std::uint64_t removed, std::u16string_view added) {
    // Subtracting rather than adding keeps a huge position plus removed from wrapping round; the
    // first test keeps the subtraction itself from doing so.
    if (position > m_size || removed > m_size - position)
        return false;
    // The chunk the position lies in; at a chunk's end, that chunk.
    std::size_t chunk = 0;
    std::uint64_t start = 0;
    while (chunk + 1 < m_chunks.size() && position > start + m_chunks[chunk].size()) {
        start += m_chunks[chunk].size();
        ++chunk;
    }
    const std::size_t offset = std::size_t(position - start);
    // What is removed lies from here on, maybe across the chunks after it.
    std::uint64_t left = removed;
    std::size_t at = offset;
    // The first chunk stays even when emptied, as insertAt still writes to it. A later one that
    // empties is erased, and c then already names its successor.
    for (std::size_t c = chunk; left > 0;) {
        std::u16string& piece = m_chunks[c];
        const std::size_t take = std::size_t(std::min<std::uint64_t>(left, piece.size() - at));
        piece.erase(at, take);
        left -= take;
        if (c != chunk && piece.empty()) {
            m_chunks.erase(m_chunks.begin() + std::ptrdiff_t(c));
        } else {
            ++c;
        }
        at = 0;
    }
    m_size -= removed;
    insertAt(chunk, offset, added);
    return true;
}

void ReplayText::insertAt(std::size_t chunk, std::size_t offset, std::u16string_view added) {
    if (added.empty())
        return;
    std::u16string& piece = m_chunks[chunk];
    piece.insert(offset, added);
    m_size += added.size();
    if (piece.size() <= 2 * kChunkUnits)
        return;
    // Split into chunks of kChunkUnits, the last taking what is left.
    std::vector<std::u16string> parts;
    // 40000 units become chunks of 16384, 16384 and 7232. The parts are copied out before piece is
    // cut, as all views it, and the insert into m_chunks comes last because it may invalidate
    // piece.
    const std::u16string_view all = piece;
    for (std::size_t from = kChunkUnits; from < all.size(); from += kChunkUnits)
        parts.emplace_back(all.substr(from, kChunkUnits));
    piece.resize(kChunkUnits);
    m_chunks.insert(m_chunks.begin() + std::ptrdiff_t(chunk) + 1,
                    std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
}

std::u16string ReplayText::text() const {
    std::u16string out;
    out.reserve(std::size_t(m_size));
    for (const std::u16string& piece : m_chunks)
        out += piece;
    return out;
}

std::u16string utf16Of(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Char c = decodeUtf8(utf8, at);
        if (c.length == 0) {
            out.push_back(u'\uFFFD');
            at += 1;
            continue;
        }
        if (c.codePoint >= 0x10000) {
            // U+1F600 leaves v = 0xF600, which gives the pair 0xD83D, 0xDE00.
            const char32_t v = c.codePoint - 0x10000;
            out.push_back(char16_t(0xD800 + (v >> 10)));
            out.push_back(char16_t(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(char16_t(c.codePoint));
        }
        at += std::size_t(c.length);
    }
    return out;
}

bool replayJournalEdits(FieldTexts& texts, const std::vector<JournalEdit>& edits,
                        std::array<bool, kRecipeFieldCount>& touched) {
    touched.fill(false);
    std::array<std::unique_ptr<ReplayText>, kRecipeFieldCount> replayed;
    bool fitted = true;
    for (const JournalEdit& e : edits) {
        if (e.field < 0 || e.field >= kRecipeFieldCount) {
            fitted = false;
            break;
        }
        const auto i = std::size_t(e.field);
        if (!replayed[i])
            replayed[i] = std::make_unique<ReplayText>(texts[i]);
        if (!replayed[i]->replace(e.position, e.removed, utf16Of(e.added))) {
            fitted = false;
            break;
        }
        touched[i] = true;
    }
    // This runs after a misfit too, so the edits made before it still reach texts.
    for (std::size_t i = 0; i < replayed.size(); ++i) {
        if (replayed[i]) {
            texts[i] = replayed[i]->text();
            replayed[i].reset();
        }
    }
    return fitted;
}

} // namespace larnowe
