#pragma once

#include "core/recordtext.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A file that can only be written in place is copied to the state folder
// first. The copy holds the old bytes exactly, as the user may be sent to it;
// a note beside it (the copy's name + ".note") says what it is a copy of and
// how far the write got, so the next start can finish or undo a write that a
// kill or a crash cut off. These are the rules for that note; the platform
// layer writes it, and holds a lock on it while its write is under way.
//
//   larnowe-safety-copy 1
//   path <n>             then a line of exactly n bytes: the file written in place
//   old <length> <hash>  the copy is whole and holds these bytes; the file
//                        may be written from here on
//   new <length> <hash>  the file holds the new content, written whole
//   kept                 the old content could not be put back: the copy is
//                        the user's to use, and nothing restores it by itself
//
// The first two lines are written at once, each later one appended, so a cut
// off last line is left out. Hashes are FNV-1a-64 in 16 lower-case hex digits.

namespace larnowe {

inline constexpr std::string_view kSafetyCopyNoteSuffix = ".note";

// Bytes as the note tells them apart: their length and hash.
struct ContentDigest final {
    std::uint64_t length = 0;
    std::uint64_t hash = 0;
    friend bool operator==(const ContentDigest&, const ContentDigest&) = default;
};

// FNV-1a-64 over bytes handed over in pieces.
class ContentHasher final {
public:
    void add(std::string_view bytes);
    ContentDigest digest() const { return {m_length, m_hash}; }

private:
    std::uint64_t m_length = 0;
    std::uint64_t m_hash = kFnv1a64Basis;
};

ContentDigest digestOf(std::string_view bytes);

struct SafetyCopyNote final {
    std::string path; // as the file system has it: any bytes but NUL
    std::optional<ContentDigest> old;
    std::optional<ContentDigest> written;
    bool kept = false;
};

// The two lines a note starts with. A path with a NUL cannot be a file's.
std::string safetyCopyNoteHead(std::string_view path);
// "old ..." or "new ...", with its newline.
std::string safetyCopyOldLine(const ContentDigest& digest);
std::string safetyCopyNewLine(const ContentDigest& digest);
inline constexpr std::string_view kSafetyCopyKeptLine = "kept\n";

// The note, or nullopt when its head is missing or not as written above.
// Lines after the head that are not understood are left out.
std::optional<SafetyCopyNote> readSafetyCopyNote(std::string_view bytes);

} // namespace larnowe
