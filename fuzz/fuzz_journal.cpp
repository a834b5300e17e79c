// Arbitrary bytes as a recovery journal entry. Besides not crashing, hanging or
// reading past the input, the reader must accept only what the writer writes,
// byte for byte, and reach the same verdict when fed piece by piece; the same bytes cut into an
// entry must come back from writing and reading, refused exactly when the recipe file reader would
// not load the record; and as a file name, an entry or lock name that parses must be the one the
// name builders make.

#include "check.h"
#include "core/journal.h"
#include "core/ovkrecord.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace larnowe;

namespace {

bool loads(std::string_view record) {
    return decodeRecipe(record).outcome == LoadResult::Loaded;
}

// The verdict on the bytes fed in pieces of `piece` bytes.
JournalRefusal checkInPieces(std::string_view data, std::size_t piece) {
    JournalEntryCheck check(data.size());
    for (std::size_t at = 0; at < data.size(); at += piece)
        if (!check.feed(data.substr(at, piece)))
            break;
    return check.verdict();
}

void checkDecode(std::string_view data) {
    JournalRefusal why = JournalRefusal::None;
    const std::optional<JournalEntry> entry = decodeJournalEntry(data, &why);
    CHECK(entry.has_value() == (why == JournalRefusal::None));
    // Read piece by piece or taken whole, the same verdict.
    CHECK(checkInPieces(data, data.size() + 1) == why);
    CHECK(checkInPieces(data, 1 + data.size() % 13) == why);
    CHECK(takeJournalEntry(std::string(data)) == entry);
    if (!entry)
        return;
    // The writer normalises what the reader would refuse, so a byte-exact
    // rewrite also shows that the path and caption are within the rules.
    CHECK(encodeJournalEntry(*entry) == data);
    CHECK(entry->filePath.size() + entry->caption.size() + entry->record.size() <= data.size());
    CHECK(loads(entry->record));
}

// The input cut at its first two 0xFF bytes into path, caption and record.
void checkEncode(std::string_view data) {
    const std::size_t a = std::min(data.find('\xFF'), data.size());
    const std::size_t b = std::min(data.find('\xFF', std::min(a + 1, data.size())), data.size());
    JournalEntry given;
    given.filePath = data.substr(0, a);
    given.caption = data.substr(std::min(a + 1, data.size()), b - std::min(a + 1, data.size()));
    given.record = data.substr(std::min(b + 1, data.size()));

    const std::string bytes = encodeJournalEntry(given);
    JournalRefusal why = JournalRefusal::None;
    const std::optional<JournalEntry> read = decodeJournalEntry(bytes, &why);
    if (!loads(given.record)) {
        CHECK(!read);
        CHECK(why == JournalRefusal::RecordNotLoadable);
        return;
    }
    CHECK(read.has_value());
    CHECK(encodeJournalEntry(*read) == bytes);
    CHECK(read->record == given.record);

    const std::string_view path = given.filePath;
    // Any absolute name the file system can hold.
    const bool pathKept =
        path.empty() || (path.size() <= kJournalPathMaxBytes && path.front() == '/' &&
                         path.find('\0') == std::string_view::npos);
    CHECK(read->filePath == (pathKept ? given.filePath : ""));

    std::string cleaned = given.caption;
    std::replace(cleaned.begin(), cleaned.end(), '\0', ' ');
    std::replace(cleaned.begin(), cleaned.end(), '\n', ' ');
    if (cleaned.size() <= kJournalCaptionMaxBytes) {
        CHECK(read->caption == cleaned);
    } else {
        // Cut within the last character that would not fit whole.
        CHECK(read->caption.size() <= kJournalCaptionMaxBytes);
        CHECK(read->caption.size() + 3 >= kJournalCaptionMaxBytes);
        CHECK(cleaned.starts_with(read->caption));
    }
}

void checkNames(std::string_view data) {
    if (data.size() > 64)
        return;
    if (const std::optional<JournalEntryId> id = parseEntryName(data)) {
        CHECK(isValidSessionId(id->sessionId));
        CHECK(entryName(id->sessionId, id->serial) == data);
    }
    if (const std::optional<std::string> id = parseSessionLockName(data))
        CHECK(sessionLockName(*id) == data);
    if (isValidSessionId(data)) {
        const int serial = static_cast<int>(data.size() * 24989);
        const std::optional<JournalEntryId> id = parseEntryName(entryName(data, serial));
        CHECK(id && id->sessionId == data && id->serial == serial);
        CHECK(parseSessionLockName(sessionLockName(data)) == std::string(data));
        CHECK(!parseEntryName(entryTempName(entryName(data, serial))));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    checkDecode(data);
    checkEncode(data);
    checkNames(data);
    return 0;
}
