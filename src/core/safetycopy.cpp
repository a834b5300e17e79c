#include "core/safetycopy.h"

namespace larnowe {

namespace {

constexpr std::string_view kMagic = "larnowe-safety-copy 1\n";
constexpr std::size_t kMaxPath = 1 << 16;

std::string hex16(std::uint64_t v) {
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4)
        out[std::size_t(i)] = "0123456789abcdef"[v & 0xF];
    return out;
}

std::string digestLine(std::string_view word, const ContentDigest& d) {
    return std::string(word) + ' ' + std::to_string(d.length) + ' ' + hex16(d.hash) + '\n';
}

// Plain decimal: no sign, no leading zero, fits in 64 bits.
std::optional<std::uint64_t> decimal(std::string_view s) {
    if (s.empty() || s.size() > 20 || (s.size() > 1 && s.front() == '0'))
        return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const std::uint64_t digit = std::uint64_t(c - '0');
        if (v > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        v = v * 10 + digit;
    }
    return v;
}

std::optional<std::uint64_t> hexNumber(std::string_view s) {
    if (s.size() != 16)
        return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : s) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            return std::nullopt;
        v = (v << 4) | std::uint64_t(d);
    }
    return v;
}

// "<length> <hash>"
std::optional<ContentDigest> readDigest(std::string_view s) {
    const std::size_t space = s.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const auto length = decimal(s.substr(0, space));
    const auto hash = hexNumber(s.substr(space + 1));
    if (!length || !hash)
        return std::nullopt;
    return ContentDigest{*length, *hash};
}

} // namespace

void ContentHasher::add(std::string_view bytes) {
    std::uint64_t h = m_hash;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3;
    }
    m_hash = h;
    m_length += bytes.size();
}

ContentDigest digestOf(std::string_view bytes) {
    ContentHasher h;
    h.add(bytes);
    return h.digest();
}

std::string safetyCopyNoteHead(std::string_view path) {
    std::string out(kMagic);
    out += "path " + std::to_string(path.size()) + '\n';
    out += path;
    out += '\n';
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
    const auto length = decimal(bytes.substr(5, end - 5));
    if (!length || *length == 0 || *length > kMaxPath || bytes.size() - end - 1 < *length + 1)
        return std::nullopt;
    SafetyCopyNote note;
    note.path = std::string(bytes.substr(end + 1, *length));
    bytes.remove_prefix(end + 1 + *length);
    if (bytes.front() != '\n' || note.path.find('\0') != std::string::npos)
        return std::nullopt;
    bytes.remove_prefix(1);
    // Only whole lines: the last one may have been cut off while appended.
    for (std::size_t eol; (eol = bytes.find('\n')) != std::string_view::npos;
         bytes.remove_prefix(eol + 1)) {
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
