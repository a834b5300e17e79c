/*
 * Computes two 64-bit hashes, FNV-1a and XXH64, and turns hashes, numbers and counted byte strings
 * into text, with strict parsers for the first two. XXH64 input is taken in 32-byte stripes:
 * update() mixes each full stripe into four lanes and keeps the rest in the buffer, and digest()
 * folds lanes, total length and leftover bytes together. The parsers accept a single spelling of
 * each value, so equal values have equal text.
 */
#include "core/recordtext.h"

#include <algorithm>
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

// memcpy allows an unaligned p, and the swap on big-endian hosts makes the bytes count as
// little-endian there too, so the hash does not depend on the host.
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

constexpr std::string_view kHexDigits = "0123456789abcdef";

} // namespace

std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t from) {
    std::uint64_t h = from;
    for (const char c : bytes) {
        // Without the cast, a byte from 0x80 up would sign-extend into the upper bits where char
        // is signed.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3;
    }
    return h;
}

Xxh64::Xxh64(std::uint64_t seed)
    : m_lanes{seed + kPrime1 + kPrime2, seed + kPrime2, seed, seed - kPrime1}, m_seed(seed) {}

void Xxh64::update(std::string_view bytes) {
    m_length += bytes.size();
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    // A partial stripe from earlier calls is topped up first; while it stays short of 32 bytes the
    // lanes are untouched. With 20 bytes buffered and 50 new ones, 12 complete the stripe, the
    // loop below takes 32 of the other 38, and 6 stay buffered.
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
    // Below 32 bytes in total no stripe has been mixed, so the lanes hold nothing of the input and
    // the hash starts from the seed instead.
    if (m_length >= 32) {
        const auto [v1, v2, v3, v4] = m_lanes;
        h = std::rotl(v1, 1) + std::rotl(v2, 7) + std::rotl(v3, 12) + std::rotl(v4, 18);
        for (const std::uint64_t v : m_lanes)
            h = mergeRound(h, v);
    } else {
        h = m_seed + kPrime5;
    }
    h += m_length;
    // Works on local copies, so update() may go on after a digest. A tail of 31 bytes passes as
    // three 8-byte words, one 4-byte word and three single bytes.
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

std::string hashText(std::uint64_t hash) {
    std::string out(kHashTextDigits, '0');
    // Fills from the last digit back, so leading zeros stay: 0x1f gives fourteen zeros, then "1f".
    for (std::size_t i = kHashTextDigits; i-- > 0; hash >>= 4)
        out[i] = kHexDigits[hash & 0xF];
    return out;
}

std::optional<std::uint64_t> parseHashText(std::string_view text) {
    if (text.size() != kHashTextDigits)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        const std::size_t digit = kHexDigits.find(c);
        if (digit == std::string_view::npos)
            return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

std::optional<std::uint64_t> parsePlainDecimal(std::string_view text) {
    if (text.empty() || text.size() > kPlainDecimalMaxChars || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto digit = std::uint64_t(c - '0');
        // Tested before multiplying, as the product could wrap: 1844674407370955161 may still take
        // a final 5, which gives kMax, but not a 6.
        if (value > (kMax - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The count leaves out the closing newline: "path" with "a/b" gives "path 3", then "a/b" on its
// own line.
void appendCountedLine(std::string& out, std::string_view keyword, std::string_view bytes) {
    out.append(keyword).append(" ").append(std::to_string(bytes.size())).append("\n");
    out.append(bytes).append("\n");
}

} // namespace larnowe
