#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the recovery journal (journal.h, journallog.h) and the safety-copy
// note (safetycopy.h) both write: their hashes, and the text forms of
// numbers, hashes and counted lines, so that the two files spell them alike.

namespace larnowe {

// ---- Hashes -----------------------------------------------------------------

// FNV-1a, 64 bits; `from` carries the hash of the bytes before these on.
inline constexpr std::uint64_t kFnv1a64Basis = 0xcbf29ce484222325;
std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t from = kFnv1a64Basis);

// XXH64, fed piece by piece: eight bytes at a time, so hashing a base of
// many megabytes costs next to nothing beside writing it.
class Xxh64 final {
public:
    explicit Xxh64(std::uint64_t seed = 0);
    void update(std::string_view bytes);
    std::uint64_t digest() const;

private:
    std::array<std::uint64_t, 4> m_lanes;
    std::uint64_t m_seed;
    std::uint64_t m_length = 0;
    std::array<char, 32> m_buffer{};
    std::size_t m_buffered = 0;
};

std::uint64_t xxh64(std::string_view bytes, std::uint64_t seed = 0);

// ---- Text forms ---------------------------------------------------------------

// A hash as text: exactly this many lower-case hex digits.
inline constexpr std::size_t kHashTextDigits = 16;
std::string hashText(std::uint64_t hash);
// The hash of exactly kHashTextDigits lower-case hex digits; nullopt for
// anything else.
std::optional<std::uint64_t> parseHashText(std::string_view text);

// The digits of the largest std::uint64_t, the longest plain decimal.
inline constexpr std::size_t kPlainDecimalMaxChars = 20;
// A plain decimal number: digits only, no sign, no leading zero, and one that
// fits in 64 bits; nullopt for anything else.
std::optional<std::uint64_t> parsePlainDecimal(std::string_view text);

// "<keyword> <n>\n" then the n bytes and a newline: a line that may hold any
// bytes, as its length says where it ends.
void appendCountedLine(std::string& out, std::string_view keyword, std::string_view bytes);

} // namespace larnowe
