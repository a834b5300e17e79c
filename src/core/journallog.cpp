#include "core/journallog.h"

#include "core/utf8.h"

#include <bit>
#include <cstring>
#include <limits>

namespace larnowe {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4F;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5;

std::uint64_t read64(const char* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

std::uint32_t read32(const char* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap32(v);
    return v;
}

std::uint64_t xxRound(std::uint64_t acc, std::uint64_t input) {
    acc += input * kPrime2;
    acc = std::rotl(acc, 31);
    return acc * kPrime1;
}

std::uint64_t mergeRound(std::uint64_t acc, std::uint64_t lane) {
    acc ^= xxRound(0, lane);
    return acc * kPrime1 + kPrime4;
}

constexpr std::string_view kKeyword = "edit ";
constexpr std::size_t kHashDigits = 16;
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::size_t kNumberMaxChars = 20; // the digits of the largest std::uint64_t
// "edit ", five numbers each followed by a space, the hash and the newline.
constexpr std::size_t kLongestLine = kKeyword.size() + 5 * (kNumberMaxChars + 1) + kHashDigits + 1;

// A plain decimal number (no sign, no leading zero) that fits.
bool parseNumber(std::string_view token, std::uint64_t& out) {
    if (token.empty() || token.size() > kNumberMaxChars || (token.size() > 1 && token[0] == '0'))
        return false;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : token) {
        if (c < '0' || c > '9')
            return false;
        const auto digit = std::uint64_t(c - '0');
        if (value > (kMax - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

bool parseHash(std::string_view token, std::uint64_t& out) {
    if (token.size() != kHashDigits)
        return false;
    std::uint64_t value = 0;
    for (const char c : token) {
        const std::size_t digit = kHexDigits.find(c);
        if (digit == std::string_view::npos)
            return false;
        value = value << 4 | digit;
    }
    out = value;
    return true;
}

void appendHash(std::string& out, std::uint64_t hash) {
    char text[kHashDigits];
    for (std::size_t i = kHashDigits; i-- > 0; hash >>= 4)
        text[i] = kHexDigits[hash & 0xF];
    out.append(text, kHashDigits);
}

std::uint64_t recordHash(std::string_view numbers, std::string_view text, std::uint64_t chain) {
    Xxh64 h(chain);
    h.update(numbers);
    h.update(text);
    return h.digest();
}

// A record's first line, split into its numbers.
struct RecordLine final {
    std::string_view numbers; // "<seq> <field> <position> <removed> <n>", as hashed
    std::uint64_t seq = 0;
    std::uint64_t field = 0;
    std::uint64_t position = 0;
    std::uint64_t removed = 0;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    std::size_t length = 0; // of the line, its newline included
};

bool readLine(std::string_view log, RecordLine& line) {
    const std::size_t end = log.substr(0, kLongestLine).find('\n');
    if (end == std::string_view::npos || !log.starts_with(kKeyword))
        return false;
    std::string_view rest = log.substr(kKeyword.size(), end - kKeyword.size());
    const std::size_t lastSpace = rest.rfind(' ');
    if (lastSpace == std::string_view::npos || !parseHash(rest.substr(lastSpace + 1), line.hash))
        return false;
    line.numbers = rest.substr(0, lastSpace);
    std::string_view numbers = line.numbers;
    std::uint64_t* const into[] = {&line.seq, &line.field, &line.position, &line.removed,
                                   &line.size};
    for (std::size_t i = 0; i < std::size(into); ++i) {
        const std::size_t space = numbers.find(' ');
        const bool last = i + 1 == std::size(into);
        // Exactly one space between the numbers, none after the last.
        if ((space == std::string_view::npos) != last)
            return false;
        if (!parseNumber(numbers.substr(0, space), *into[i]))
            return false;
        numbers.remove_prefix(last ? numbers.size() : space + 1);
    }
    line.length = end + 1;
    return true;
}

void appendNumber(std::string& out, std::uint64_t n) {
    out += std::to_string(n);
}

} // namespace

Xxh64::Xxh64(std::uint64_t seed)
    : m_lanes{seed + kPrime1 + kPrime2, seed + kPrime2, seed, seed - kPrime1}, m_seed(seed) {}

void Xxh64::update(std::string_view bytes) {
    m_length += bytes.size();
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    if (m_buffered > 0) {
        const std::size_t take = std::min(n, m_buffer.size() - m_buffered);
        std::memcpy(m_buffer.data() + m_buffered, p, take);
        m_buffered += take;
        p += take;
        n -= take;
        if (m_buffered < m_buffer.size())
            return;
        for (std::size_t i = 0; i < 4; ++i)
            m_lanes[i] = xxRound(m_lanes[i], read64(m_buffer.data() + 8 * i));
        m_buffered = 0;
    }
    auto [v1, v2, v3, v4] = m_lanes;
    for (; n >= 32; p += 32, n -= 32) {
        v1 = xxRound(v1, read64(p));
        v2 = xxRound(v2, read64(p + 8));
        v3 = xxRound(v3, read64(p + 16));
        v4 = xxRound(v4, read64(p + 24));
    }
    m_lanes = {v1, v2, v3, v4};
    std::memcpy(m_buffer.data(), p, n);
    m_buffered = n;
}

std::uint64_t Xxh64::digest() const {
    std::uint64_t h = 0;
    if (m_length >= 32) {
        const auto [v1, v2, v3, v4] = m_lanes;
        h = std::rotl(v1, 1) + std::rotl(v2, 7) + std::rotl(v3, 12) + std::rotl(v4, 18);
        for (const std::uint64_t v : m_lanes)
            h = mergeRound(h, v);
    } else {
        h = m_seed + kPrime5;
    }
    h += m_length;
    const char* p = m_buffer.data();
    std::size_t n = m_buffered;
    for (; n >= 8; p += 8, n -= 8) {
        h ^= xxRound(0, read64(p));
        h = std::rotl(h, 27) * kPrime1 + kPrime4;
    }
    if (n >= 4) {
        h ^= std::uint64_t(read32(p)) * kPrime1;
        h = std::rotl(h, 23) * kPrime2 + kPrime3;
        p += 4;
        n -= 4;
    }
    for (; n > 0; ++p, --n) {
        h ^= std::uint64_t(static_cast<unsigned char>(*p)) * kPrime5;
        h = std::rotl(h, 11) * kPrime1;
    }
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

std::uint64_t xxh64(std::string_view bytes, std::uint64_t seed) {
    Xxh64 h(seed);
    h.update(bytes);
    return h.digest();
}

std::uint64_t utf16Length(std::string_view utf8) {
    std::uint64_t units = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        // A lead byte starts one character; one of four bytes is beyond the
        // Basic Multilingual Plane and takes a surrogate pair.
        if (!isUtf8Continuation(c))
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

void appendJournalEdit(std::string& out, const JournalEdit& edit, JournalTail& tail) {
    const std::size_t start = out.size();
    out.append(kKeyword);
    const std::size_t numbersAt = out.size();
    appendNumber(out, tail.nextSeq);
    out += ' ';
    appendNumber(out, std::uint64_t(edit.field));
    out += ' ';
    appendNumber(out, edit.position);
    out += ' ';
    appendNumber(out, edit.removed);
    out += ' ';
    appendNumber(out, edit.added.size());
    const std::uint64_t hash =
        recordHash(std::string_view(out).substr(numbersAt), edit.added, tail.hash);
    out += ' ';
    appendHash(out, hash);
    out += '\n';
    out.append(edit.added);
    out += '\n';
    tail.size += out.size() - start;
    ++tail.nextSeq;
    tail.hash = hash;
}

std::vector<JournalEdit> readJournalLog(std::string_view log, JournalFieldLengths& lengths,
                                        JournalTail& tail) {
    std::vector<JournalEdit> edits;
    for (;;) {
        RecordLine line;
        if (!readLine(log, line) || line.seq != tail.nextSeq || line.field >= lengths.size())
            break;
        const std::string_view rest = log.substr(line.length);
        // The text and the newline after it.
        if (line.size >= rest.size() || rest[line.size] != '\n')
            break;
        const std::string_view text = rest.substr(0, line.size);
        if (recordHash(line.numbers, text, tail.hash) != line.hash)
            break;
        std::uint64_t& length = lengths[line.field];
        if (line.position > length || line.removed > length - line.position || !isStrictUtf8(text))
            break;
        length = length - line.removed + utf16Length(text);
        edits.push_back({int(line.field), line.position, line.removed, std::string(text)});
        const std::size_t taken = line.length + line.size + 1;
        tail.size += taken;
        ++tail.nextSeq;
        tail.hash = line.hash;
        log.remove_prefix(taken);
    }
    return edits;
}

} // namespace larnowe
