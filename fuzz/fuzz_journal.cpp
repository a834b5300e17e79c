// Arbitrary bytes as a recovery journal entry. Besides not crashing, hanging or
// reading past the input, the reader must accept only what the writer writes,
// byte for byte (up to where its edit records were cut; an entry of the older
// version 2 as the same entry), and reach the same verdict when fed piece by
// piece; the same bytes cut into an entry, with edits made of them, must come
// back from writing and reading, refused exactly when the recipe file reader
// would not load the record, and cut short they must give back the records
// before the cut; every edit the reader takes must replay onto the base's
// text as it would onto a plain string; and as a file name, an entry or lock
// name that parses must be the one the name builders make.

#include "check.h"
#include "core/journal.h"
#include "core/journalreplay.h"
#include "core/ovkrecord.h"
#include "core/utf8.h"
#include "journalpieces.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace larnowe;
using larnowe::test::checkInPieces;
using larnowe::test::journalEntryBytes;

namespace {

bool loads(std::string_view record) {
    return decodeRecipe(record).outcome == LoadResult::Loaded;
}

// Every edit the reader lets through fits the text recovery replays it on,
// and the replay gives what the same edits give plain strings.
void checkReplay(const JournalEntry& entry) {
    FieldTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (entry.baseLengths[i] > (1u << 16))
            return;
        for (std::uint64_t u = 0; u < entry.baseLengths[i]; ++u)
            texts[i].push_back(char16_t(u'a' + u % 26));
    }
    FieldTexts model = texts;
    for (const JournalEdit& e : entry.edits)
        model[std::size_t(e.field)].replace(std::size_t(e.position), std::size_t(e.removed),
                                            utf16Of(e.added));
    std::array<bool, kRecipeFieldCount> touched{};
    CHECK(replayJournalEdits(texts, entry.edits, touched));
    CHECK(texts == model);
    for (std::size_t i = 0; i < touched.size(); ++i)
        CHECK(touched[i] == std::any_of(entry.edits.begin(), entry.edits.end(),
                                        [i](const JournalEdit& e) { return e.field == int(i); }));
}

void checkDecode(std::string_view data) {
    JournalRefusal why = JournalRefusal::None;
    JournalTail tail;
    const std::optional<JournalEntry> entry = decodeJournalEntry(data, &why, &tail);
    CHECK(entry.has_value() == (why == JournalRefusal::None));
    // Read piece by piece or taken whole, the same verdict.
    CHECK(checkInPieces(data, data.size() + 1) == why);
    CHECK(checkInPieces(data, 1 + data.size() % 13) == why);
    JournalTail takenTail;
    CHECK(takeJournalEntry(std::string(data), nullptr, &takenTail) == entry);
    if (!entry)
        return;
    CHECK(takenTail == tail);
    // The writer normalises what the reader would refuse, so a byte-exact
    // rewrite also shows that the path and caption are within the rules;
    // what follows the last record taken is what was cut.
    CHECK(tail.size <= data.size());
    if (entry->headVouched) {
        CHECK(journalEntryBytes(*entry) == data.substr(0, tail.size));
    } else {
        // Version 2, which is only read: written again, it is the same entry
        // with its head vouched for.
        JournalEntry again = *entry;
        again.headVouched = true;
        CHECK(decodeJournalEntry(journalEntryBytes(*entry)) == again);
    }
    CHECK(tail.nextSeq == entry->edits.size() + 1);
    std::size_t held = entry->filePath.size() + entry->caption.size() + entry->record.size();
    for (const JournalEdit& edit : entry->edits)
        held += edit.added.size();
    CHECK(held <= data.size());
    CHECK(loads(entry->record));
    checkReplay(*entry);
}

// Edits made of the bytes, each fitted to the text it applies to.
std::vector<JournalEdit> editsOf(std::string_view bytes, JournalFieldLengths lengths) {
    std::vector<JournalEdit> edits;
    while (bytes.size() >= 4) {
        JournalEdit e;
        e.field = static_cast<unsigned char>(bytes[0]) % kRecipeFieldCount;
        std::uint64_t& length = lengths[std::size_t(e.field)];
        e.position = std::min<std::uint64_t>(static_cast<unsigned char>(bytes[1]), length);
        e.removed =
            std::min<std::uint64_t>(static_cast<unsigned char>(bytes[2]), length - e.position);
        const std::size_t n =
            std::min<std::size_t>(static_cast<unsigned char>(bytes[3]) % 16, bytes.size() - 4);
        e.added = bytes.substr(4, n);
        if (!isStrictUtf8(e.added))
            for (char& c : e.added)
                c = char(c & 0x7F);
        bytes.remove_prefix(4 + n);
        length = length - e.removed + utf16Length(e.added);
        edits.push_back(std::move(e));
    }
    return edits;
}

// The input cut at its first three 0xFF bytes into path, caption, record and
// (when there is a third) base lengths and edits.
void checkEncode(std::string_view data) {
    const std::size_t a = std::min(data.find('\xFF'), data.size());
    const std::size_t b = std::min(data.find('\xFF', std::min(a + 1, data.size())), data.size());
    const std::size_t c = std::min(data.find('\xFF', std::min(b + 1, data.size())), data.size());
    JournalEntry given;
    given.filePath = data.substr(0, a);
    given.caption = data.substr(std::min(a + 1, data.size()), b - std::min(a + 1, data.size()));
    given.record = data.substr(std::min(b + 1, data.size()), c - std::min(b + 1, data.size()));
    if (c < data.size()) {
        JournalFieldLengths lengths{};
        for (std::size_t i = 0; i < lengths.size(); ++i)
            lengths[i] = (data.size() >> i) % 40;
        given.baseLengths = lengths;
        given.edits = editsOf(data.substr(c + 1), lengths);
    }

    const std::string bytes = journalEntryBytes(given);
    JournalRefusal why = JournalRefusal::None;
    const std::optional<JournalEntry> read = decodeJournalEntry(bytes, &why);
    if (!loads(given.record)) {
        CHECK(!read);
        CHECK(why == JournalRefusal::RecordNotLoadable);
        return;
    }
    CHECK(read.has_value());
    CHECK(journalEntryBytes(*read) == bytes);
    CHECK(read->record == given.record);
    CHECK(read->baseLengths == given.baseLengths);
    CHECK(read->edits == given.edits);
    checkReplay(*read);
    if (!given.edits.empty()) {
        // Cut anywhere in the records, the records before the cut come back.
        JournalEntry bare = given;
        bare.edits.clear();
        const std::size_t recordsAt = journalEntryBytes(bare).size();
        const std::size_t cut = recordsAt + data.size() % (bytes.size() - recordsAt);
        const std::optional<JournalEntry> cutShort = decodeJournalEntry(bytes.substr(0, cut));
        CHECK(cutShort.has_value());
        CHECK(cutShort->edits.size() < given.edits.size());
        CHECK(std::equal(cutShort->edits.begin(), cutShort->edits.end(), given.edits.begin()));
    }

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
