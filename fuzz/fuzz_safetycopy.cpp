// Arbitrary bytes as a safety copy's note. Besides not crashing, hanging or
// reading past the input: a note that is read starts with the head the writer
// makes for its path, and its path could be a file's.

#include "check.h"
#include "core/safetycopy.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace larnowe;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    const std::optional<SafetyCopyNote> note = readSafetyCopyNote(data);
    if (note) {
        CHECK(!note->path.empty());
        CHECK(note->path.find('\0') == std::string::npos);
        CHECK(data.starts_with(safetyCopyNoteHead(note->path)));
    }
    // What the writer appends is read back whole.
    SafetyCopyNote given;
    given.path = std::string(data.substr(0, data.find('\0')));
    if (given.path.empty())
        return 0;
    const ContentDigest digest = digestOf(data);
    const std::optional<SafetyCopyNote> read = readSafetyCopyNote(
        safetyCopyNoteHead(given.path) + safetyCopyOldLine(digest) +
        safetyCopyNewLine({digest.length + 1, ~digest.hash}) + std::string(kSafetyCopyKeptLine));
    CHECK(read && read->path == given.path && read->old == digest && read->kept);
    CHECK(read->written == (ContentDigest{digest.length + 1, ~digest.hash}));
    return 0;
}
