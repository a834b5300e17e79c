/*
 * Builds and reads the text of a safety-copy note. The head and each later line come from separate
 * functions, so a caller can write them at different moments; the reader insists on a well-formed
 * head, then takes what it knows from the whole lines after it. A digest pairs a byte count with
 * an FNV-1a hash.
 */
#include "core/safetycopy.h"

namespace larnowe {

namespace {

constexpr std::string_view kMagic = "larnowe-safety-copy 1\n";
constexpr std::size_t kMaxPath = 1 << 16;

std::string digestLine(std::string_view word, const ContentDigest& d) {
    return std::string(word) + ' ' + std::to_string(d.length) + ' ' + hashText(d.hash) + '\n';
}

// "<length> <hash>"
std::optional<ContentDigest> readDigest(std::string_view s) {
    // Splits at the first space; a second one would land in the hash part, which parseHashText
    // rejects.
    const std::size_t space = s.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const auto length = parsePlainDecimal(s.substr(0, space));
    const auto hash = parseHashText(s.substr(space + 1));
    if (!length || !hash)
        return std::nullopt;
    return ContentDigest{*length, *hash};
}

} // namespace

void ContentHasher::add(std::string_view bytes) {
    m_hash = fnv1a64(bytes, m_hash);
    m_length += bytes.size();
}

ContentDigest digestOf(std::string_view bytes) {
    ContentHasher h;
    h.add(bytes);
    return h.digest();
}

std::string safetyCopyNoteHead(std::string_view path) {
    std::string out(kMagic);
    appendCountedLine(out, "path", path);
    return out;
}

std::string safetyCopyOldLine(const ContentDigest& digest) {
    return digestLine("old", digest);
}

std::string safetyCopyNewLine(const ContentDigest& digest) {
    return digestLine("new", digest);
}

std::optional<SafetyCopyNote> readSafetyCopyNote(std::string_view bytes) {
    if (!bytes.starts_with(kMagic))
        return std::nullopt;
    bytes.remove_prefix(kMagic.size());
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos || !bytes.starts_with("path "))
        return std::nullopt;
    const auto length = parsePlainDecimal(bytes.substr(5, end - 5));
    // The + 1 asks for the newline after the path as well, so front() below has a byte to read:
    // "path 3" needs at least 4 more bytes. Checking kMaxPath first keeps that sum from wrapping.
    if (!length || *length == 0 || *length > kMaxPath || bytes.size() - end - 1 < *length + 1)
        return std::nullopt;
    SafetyCopyNote note;
    // Cut out by count, not by searching for a line end, so the path may itself hold newlines.
    note.path = std::string(bytes.substr(end + 1, *length));
    bytes.remove_prefix(end + 1 + *length);
    if (bytes.front() != '\n' || note.path.find('\0') != std::string::npos)
        return std::nullopt;
    bytes.remove_prefix(1);
    // Only whole lines: the last one may have been cut off while appended.
    for (std::size_t eol; (eol = bytes.find('\n')) != std::string_view::npos;
         bytes.remove_prefix(eol + 1)) {
        // When a word repeats, the later line replaces the earlier result.
        const std::string_view line = bytes.substr(0, eol);
        if (line.starts_with("old "))
            note.old = readDigest(line.substr(4));
        else if (line.starts_with("new "))
            note.written = readDigest(line.substr(4));
        else if (line == "kept")
            note.kept = true;
    }
    return note;
}

} // namespace larnowe
