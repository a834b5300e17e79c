#include "core/journal.h"

#include "core/errortext.h"
#include "core/ovkrecord.h"
#include "core/utf8.h"

#include <algorithm>
#include <utility>

namespace larnowe {

namespace {

constexpr std::string_view kMagic = "larnowe-journal ";
// Version 2's hash covered the record only; version 3's covers the head too.
constexpr std::string_view kVersion2 = "2";
constexpr std::string_view kVersion3 = "3";
// A head's base line holds one length per field and no count: a field more
// or fewer would make every entry already written read wrong. Such a change
// takes a new version, whose reader says how to read the heads of this one.
constexpr std::size_t kVersion3FieldCount = 5;
static_assert(kRecipeFieldCount == kVersion3FieldCount,
              "the recipe's fields changed: give the journal entry a new version");
constexpr std::size_t kVersionMaxChars = 16;
static_assert(sizeof(std::size_t) <= 8);

// The longest header the reader may take, line by line.
constexpr std::size_t kLongestVersionLine = kMagic.size() + kVersionMaxChars + 1;
constexpr std::size_t kLongestPathLines = 5 + kPlainDecimalMaxChars + 1 + kJournalPathMaxBytes + 1;
constexpr std::size_t kLongestCaptionLines =
    8 + kPlainDecimalMaxChars + 1 + kJournalCaptionMaxBytes + 1;
constexpr std::size_t kBaseLine = 5 + kPlainDecimalMaxChars + 1 + kHashTextDigits +
                                  kRecipeFieldCount * (1 + kPlainDecimalMaxChars) + 1;
constexpr std::size_t kLongestHeader =
    kLongestVersionLine + kLongestPathLines + kLongestCaptionLines + kBaseLine;
static_assert(kLongestHeader <= kJournalHeaderMaxBytes);

// Whether a record loads is settled by its Date alone, and the bounded reader
// decides that within kDateMaxBytes + 1 steps of at most two bytes each. So
// the reader is shown only that prefix: it reaches the same verdict without
// copying a large record into fields.
constexpr std::size_t kDateDecidedWithin = 2 * (kDateMaxBytes + 1);

bool recordLoads(std::string_view record) {
    return decodeRecipe(record.substr(0, kDateDecidedWithin)).outcome == LoadResult::Loaded;
}

bool holdsNulOrNewline(std::string_view text) {
    // The explicit length 2 is needed: built from the literal alone, the view would end at its
    // leading NUL and search for nothing.
    return text.find_first_of(std::string_view("\0\n", 2)) != std::string_view::npos;
}

// A name the file system can hold: every byte but NUL.
JournalRefusal pathRefusal(std::string_view path) {
    // An empty path is valid and stands for an entry that names no file.
    if (path.empty())
        return JournalRefusal::None;
    if (path.size() > kJournalPathMaxBytes)
        return JournalRefusal::PathTooLong;
    // The path must be absolute. A newline in it is allowed, since the reader finds the end of the
    // text by its byte count.
    if (path.front() != '/' || path.find('\0') != std::string_view::npos)
        return JournalRefusal::BadPath;
    return JournalRefusal::None;
}

JournalRefusal captionRefusal(std::string_view caption) {
    if (caption.size() > kJournalCaptionMaxBytes)
        return JournalRefusal::CaptionTooLong;
    if (holdsNulOrNewline(caption))
        return JournalRefusal::BadCaption;
    return JournalRefusal::None;
}

// A caption the reader takes: NULs and newlines become spaces; an over-long one
// is cut before a UTF-8 character that would not fit whole.
std::string storableCaption(std::string_view caption) {
    std::string out(caption.substr(0, kJournalCaptionMaxBytes));
    if (caption.size() > kJournalCaptionMaxBytes) {
        // A character has at most three continuation bytes.
        std::size_t cut = out.size();
        // caption[cut] is the first byte dropped. While it is a continuation byte, the cut lies
        // inside a character and moves back to its lead byte: a three-byte character starting on
        // the last kept byte moves the cut back by one, and the whole character goes. The bound of
        // three steps also limits the loss when the text is not valid UTF-8.
        while (cut > out.size() - 3 && isUtf8Continuation(caption[cut]))
            --cut;
        out.resize(cut);
    }
    // One byte replaces one byte, so the length and the cut above stay right.
    std::replace(out.begin(), out.end(), '\0', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    return out;
}

// Reads the header front to back; every check looks at each byte at most a
// fixed number of times.
class HeaderReader final {
public:
    explicit HeaderReader(std::string_view bytes) : m_rest(bytes) {}

    std::string_view rest() const { return m_rest; }

    // Consumes the literal on a match and leaves the position alone otherwise.
    bool take(std::string_view literal) {
        if (!m_rest.starts_with(literal))
            return false;
        m_rest.remove_prefix(literal.size());
        return true;
    }

    // The version: everything up to the end of the first line. A line longer
    // than any version is refused without looking for its end, so that the
    // verdict never depends on bytes beyond the header's bound.
    JournalRefusal version(int& v) {
        const std::size_t end = m_rest.substr(0, kVersionMaxChars + 1).find('\n');
        if (end == std::string_view::npos)
            return m_rest.size() > kVersionMaxChars ? JournalRefusal::UnknownVersion
                                                    : JournalRefusal::MalformedLine;
        const std::string_view text = m_rest.substr(0, end);
        if (text == kVersion2)
            v = 2;
        else if (text == kVersion3)
            v = 3;
        else
            return JournalRefusal::UnknownVersion;
        m_rest.remove_prefix(end + 1);
        return JournalRefusal::None;
    }

    // A length: the token up to the next space or newline, which stays. One
    // longer than any number that fits is refused as soon as it is seen.
    JournalRefusal length(std::size_t& n) {
        const std::size_t end = m_rest.substr(0, kPlainDecimalMaxChars + 1).find_first_of(" \n");
        if (end == std::string_view::npos)
            return m_rest.size() > kPlainDecimalMaxChars ? JournalRefusal::BadNumber
                                                         : JournalRefusal::MalformedLine;
        const std::optional<std::uint64_t> value = parsePlainDecimal(m_rest.substr(0, end));
        // The second test matters where size_t is narrower than 64 bits: there a large value would
        // be truncated by the cast below.
        if (!value || !std::in_range<std::size_t>(*value))
            return JournalRefusal::BadNumber;
        // The space or newline stays unread, so the caller can insist on the one its line calls
        // for.
        m_rest.remove_prefix(end);
        n = std::size_t(*value);
        return JournalRefusal::None;
    }

    bool hash(std::uint64_t& h) {
        // The hash has a fixed width and needs no terminator, but too few bytes must be refused
        // before the digits are cut out.
        if (m_rest.size() < kHashTextDigits)
            return false;
        const std::optional<std::uint64_t> value = parseHashText(m_rest.substr(0, kHashTextDigits));
        if (!value)
            return false;
        m_rest.remove_prefix(kHashTextDigits);
        h = *value;
        return true;
    }

    // "<keyword><n>\n" then a line of exactly n bytes.
    JournalRefusal textLine(std::string_view keyword, std::size_t maxBytes, JournalRefusal tooLong,
                            std::string_view& text) {
        if (!take(keyword))
            return JournalRefusal::MalformedLine;
        std::size_t n = 0;
        if (const JournalRefusal r = length(n); r != JournalRefusal::None)
            return r;
        if (!take("\n"))
            return JournalRefusal::MalformedLine;
        // The limit is tested before the bytes at hand. A length within it fits in the header's
        // bound, so running out of bytes below means that the entry itself ends, even when only
        // its first part was passed in.
        if (n > maxBytes)
            return tooLong;
        if (n > m_rest.size())
            return JournalRefusal::BeyondInput;
        text = m_rest.substr(0, n);
        m_rest.remove_prefix(n);
        // The newline after the text is a cross-check on the count: a wrong length is unlikely to
        // land just before one.
        return take("\n") ? JournalRefusal::None : JournalRefusal::MalformedLine;
    }

private:
    // The part not yet read. Texts handed out are views into the same bytes and live no longer
    // than they do.
    std::string_view m_rest;
};

struct Header final {
    int version = 0;
    std::string_view filePath;
    std::string_view caption;
    std::size_t recordOffset = 0;
    std::uint64_t recordSize = 0;
    std::uint64_t hash = 0;
    // Version 3: the head's bytes before the hash, which it covers with the
    // record.
    std::size_t hashedHead = 0;
    // These stay zero for version 1, whose header carries no field lengths.
    JournalFieldLengths lengths{};
};

// The header from the entry's first bytes (all of them, or at least
// kJournalHeaderMaxBytes), given the entry's whole size.
JournalRefusal readHeader(std::string_view head, std::uint64_t size, Header& header) {
    if (size == 0)
        return JournalRefusal::Empty;
    HeaderReader in(head);
    if (!in.take(kMagic))
        return JournalRefusal::NotAJournal;
    if (const JournalRefusal r = in.version(header.version); r != JournalRefusal::None)
        return r;

    if (const JournalRefusal r = in.textLine("path ", kJournalPathMaxBytes,
                                             JournalRefusal::PathTooLong, header.filePath);
        r != JournalRefusal::None)
        return r;
    if (const JournalRefusal r = pathRefusal(header.filePath); r != JournalRefusal::None)
        return r;
    if (const JournalRefusal r = in.textLine("caption ", kJournalCaptionMaxBytes,
                                             JournalRefusal::CaptionTooLong, header.caption);
        r != JournalRefusal::None)
        return r;
    if (const JournalRefusal r = captionRefusal(header.caption); r != JournalRefusal::None)
        return r;

    if (!in.take("base "))
        return JournalRefusal::MalformedLine;
    std::size_t n = 0;
    if (const JournalRefusal r = in.length(n); r != JournalRefusal::None)
        return r;
    // Version 2: "base <n> <hash> <lengths>"; 3: "base <n> <lengths> <hash>".
    const bool v2 = header.version == 2;
    if (v2 && (!in.take(" ") || !in.hash(header.hash)))
        return JournalRefusal::MalformedLine;
    for (std::uint64_t& length : header.lengths) {
        std::size_t l = 0;
        if (!in.take(" "))
            return JournalRefusal::MalformedLine;
        if (const JournalRefusal r = in.length(l); r != JournalRefusal::None)
            return r;
        length = l;
    }
    if (!v2) {
        if (!in.take(" "))
            return JournalRefusal::MalformedLine;
        header.hashedHead = head.size() - in.rest().size();
        if (!in.hash(header.hash))
            return JournalRefusal::MalformedLine;
    }
    if (!in.take("\n"))
        return JournalRefusal::MalformedLine;
    header.recordOffset = head.size() - in.rest().size();
    // Edit records follow the base.
    if (n > size - header.recordOffset)
        return JournalRefusal::BeyondInput;
    header.recordSize = n;
    return JournalRefusal::None;
}

// What the base's hash covers: version 3's the head before it too.
Xxh64 baseHashOf(const Header& header, std::string_view head) {
    Xxh64 hash;
    if (header.version != 2)
        hash.update(head.substr(0, header.hashedHead));
    return hash;
}

struct EntryView final {
    bool headVouched = true;
    std::string_view filePath;
    std::string_view caption;
    std::string_view record;
    std::size_t recordOffset = 0;
    JournalFieldLengths lengths{};
    std::vector<JournalEdit> edits;
    JournalTail tail;
};

JournalRefusal readEntry(std::string_view bytes, EntryView& entry) {
    Header header;
    if (const JournalRefusal r = readHeader(bytes, bytes.size(), header); r != JournalRefusal::None)
        return r;
    entry.filePath = header.filePath;
    entry.caption = header.caption;
    entry.recordOffset = header.recordOffset;
    entry.record = bytes.substr(header.recordOffset, std::size_t(header.recordSize));
    entry.headVouched = header.version != 2;
    Xxh64 hash = baseHashOf(header, bytes);
    hash.update(entry.record);
    if (hash.digest() != header.hash)
        return JournalRefusal::HashMismatch;
    if (!recordLoads(entry.record))
        return JournalRefusal::RecordNotLoadable;
    const std::size_t end = header.recordOffset + entry.record.size();
    entry.tail = {end, 1, header.hash};
    entry.lengths = header.lengths;
    JournalFieldLengths lengths = header.lengths;
    entry.edits = readJournalLog(bytes.substr(end), lengths, entry.tail);
    return JournalRefusal::None;
}

void appendHeaderLines(std::string& out, std::string_view version, std::string_view filePath,
                       std::string_view caption) {
    // A path the reader would refuse is written as an empty one, and the caption is made storable,
    // so a bad name costs the name and not the unsaved work.
    const std::string_view path =
        pathRefusal(filePath) == JournalRefusal::None ? filePath : std::string_view();
    const std::string storable = storableCaption(caption);
    out.append(kMagic).append(version).append("\n");
    appendCountedLine(out, "path", path);
    appendCountedLine(out, "caption", storable);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

JournalBase encodeJournalBase(std::string_view filePath, std::string_view caption,
                              std::vector<std::string_view> record,
                              const JournalFieldLengths& lengths) {
    JournalBase out;
    std::uint64_t size = 0;
    for (const std::string_view piece : record)
        size += piece.size();
    appendHeaderLines(out.head, kVersion3, filePath, caption);
    out.head.append("base ").append(std::to_string(size));
    for (const std::uint64_t length : lengths)
        out.head.append(" ").append(std::to_string(length));
    out.head.append(" ");
    Xxh64 hash;
    hash.update(out.head);
    for (const std::string_view piece : record)
        hash.update(piece);
    out.hash = hash.digest();
    out.head.append(hashText(out.hash)).append("\n");
    out.record = std::move(record);
    return out;
}

std::string encodeBaseEdits(const JournalBase& base, const std::vector<JournalEdit>& edits,
                            JournalTail& tail) {
    tail = JournalTail{base.head.size(), 1, base.hash};
    for (const std::string_view piece : base.record)
        tail.size += piece.size();
    std::string out;
    for (const JournalEdit& edit : edits)
        appendJournalEdit(out, edit, tail);
    return out;
}

JournalBase encodeJournalBase(std::string_view filePath, std::string_view caption,
                              const FieldViews& fields, const JournalFieldLengths& lengths) {
    static constexpr std::string_view kFieldEnd("\0\0", 2);
    std::vector<std::string_view> record;
    record.reserve(2 * fields.size());
    for (const std::string_view field : fields) {
        record.push_back(field);
        record.push_back(kFieldEnd);
    }
    return encodeJournalBase(filePath, caption, std::move(record), lengths);
}

namespace {

// Reads the entry into view, telling why it was refused and where its tail is.
bool readEntryView(std::string_view bytes, EntryView& view, JournalRefusal* why,
                   JournalTail* tail) {
    // why is set on success too, to None. tail is written on success alone, so a refusal leaves
    // the caller's value as it was. Either pointer may be null.
    const JournalRefusal refusal = readEntry(bytes, view);
    if (why != nullptr)
        *why = refusal;
    if (refusal != JournalRefusal::None)
        return false;
    if (tail != nullptr)
        *tail = view.tail;
    return true;
}

// The entry as read but for its record, which the caller copies or takes over.
JournalEntry entryWithoutRecord(EntryView& view) {
    return JournalEntry{std::string(view.filePath), std::string(view.caption), {}, view.lengths,
                        std::move(view.edits),      view.headVouched};
}

} // namespace

// Copies what it returns, so the entry outlives bytes.
std::optional<JournalEntry> decodeJournalEntry(std::string_view bytes, JournalRefusal* why,
                                               JournalTail* tail) {
    EntryView view;
    if (!readEntryView(bytes, view, why, tail))
        return std::nullopt;
    JournalEntry entry = entryWithoutRecord(view);
    entry.record = std::string(view.record);
    return entry;
}

// Like decodeJournalEntry, but takes the buffer over and turns it into the record, which spares a
// second copy of a large one.
std::optional<JournalEntry> takeJournalEntry(std::string bytes, JournalRefusal* why,
                                             JournalTail* tail) {
    EntryView view;
    if (!readEntryView(bytes, view, why, tail))
        return std::nullopt;
    // Taken before the header's bytes, which the path and caption lie in, go.
    JournalEntry entry = entryWithoutRecord(view);
    // The edits are cut off first, so erasing the header moves the record alone. With a header of
    // 120 bytes, a record of 1000 and edits of 300, the buffer goes from 1420 to 1120 to 1000
    // bytes. The view's texts are no longer valid after this.
    bytes.resize(view.recordOffset + view.record.size());
    bytes.erase(0, view.recordOffset);
    entry.record = std::move(bytes);
    return entry;
}

// Checks an entry without holding it whole. size is the entry's full length, given up front; the
// pieces then go to feed in order until it returns false or the input ends, and verdict gives the
// result.
JournalEntryCheck::JournalEntryCheck(std::uint64_t size) : m_size(size) {
    if (size == 0)
        m_refusal = JournalRefusal::Empty;
}

bool JournalEntryCheck::feed(std::string_view piece) {
    if (m_refusal != JournalRefusal::None)
        return false;
    if (piece.size() > m_size - m_fed) {
        m_refusal = JournalRefusal::TrailingBytes;
        return false;
    }
    m_fed += piece.size();
    if (!m_inRecord) {
        // A header is read once as many bytes are in as any header takes.
        const std::size_t want =
            std::size_t(std::min<std::uint64_t>(m_size, kJournalHeaderMaxBytes));
        const std::size_t take = std::min(piece.size(), want - m_head.size());
        m_head.append(piece.substr(0, take));
        piece.remove_prefix(take);
        if (m_head.size() < want)
            return true;
        Header header;
        m_refusal = readHeader(m_head, m_size, header);
        if (m_refusal != JournalRefusal::None)
            return false;
        m_inRecord = true;
        m_recordSize = header.recordSize;
        m_claimedHash = header.hash;
        m_xxh = baseHashOf(header, m_head);
        takeRecord(std::string_view(m_head).substr(header.recordOffset));
        std::string().swap(m_head);
    }
    takeRecord(piece);
    // What follows the base is edits, which decide nothing.
    return m_recordFed < m_recordSize;
}

void JournalEntryCheck::takeRecord(std::string_view bytes) {
    bytes = bytes.substr(
        0, std::size_t(std::min<std::uint64_t>(bytes.size(), m_recordSize - m_recordFed)));
    if (m_recordStart.size() < kDateDecidedWithin)
        m_recordStart.append(bytes.substr(0, kDateDecidedWithin - m_recordStart.size()));
    m_xxh.update(bytes);
    m_recordFed += bytes.size();
}

JournalRefusal JournalEntryCheck::verdict() const {
    if (m_refusal != JournalRefusal::None)
        return m_refusal;
    if (!m_inRecord || m_recordFed < m_recordSize)
        return JournalRefusal::BeyondInput;
    if (m_xxh.digest() != m_claimedHash)
        return JournalRefusal::HashMismatch;
    if (!recordLoads(m_recordStart))
        return JournalRefusal::RecordNotLoadable;
    return JournalRefusal::None;
}

// Digits, lower-case a to f and dashes. Leaving out the dot lets parseEntryName split at the first
// one, and leaving out the slash keeps a built name inside its folder.
bool isValidSessionId(std::string_view id) {
    return !id.empty() && id.size() <= kSessionIdMaxChars &&
           std::all_of(id.begin(), id.end(),
                       [](char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || c == '-'; });
}

namespace {

constexpr std::string_view kLockPrefix = "session-";
constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kEntrySuffix = ".entry";
// Added after the entry suffix, so a temporary file's name no longer ends in ".entry" and
// parseEntryName passes over it.
constexpr std::string_view kTempSuffix = ".tmp";

} // namespace

std::string sessionLockName(std::string_view id) {
    // An empty name tells the caller that the id is not valid; entryName does the same.
    if (!isValidSessionId(id))
        return {};
    return std::string(kLockPrefix).append(id).append(kLockSuffix);
}

// The reverse of sessionLockName: "session-1f-2.lock" gives "1f-2", while "session-.lock" is
// refused for its empty id.
std::optional<std::string> parseSessionLockName(std::string_view name) {
    if (!name.starts_with(kLockPrefix) || !name.ends_with(kLockSuffix) ||
        name.size() < kLockPrefix.size() + kLockSuffix.size())
        return std::nullopt;
    const std::string_view id =
        name.substr(kLockPrefix.size(), name.size() - kLockPrefix.size() - kLockSuffix.size());
    if (!isValidSessionId(id))
        return std::nullopt;
    return std::string(id);
}

// Id "1f-2" and serial 7 give "1f-2.7.entry". The serial limit must stay in step with the digit
// count that parseEntryName accepts.
std::string entryName(std::string_view id, int serial) {
    if (!isValidSessionId(id) || serial < 0 || serial >= kEntrySerialLimit)
        return {};
    return std::string(id).append(".").append(std::to_string(serial)).append(kEntrySuffix);
}

std::string entryTempName(std::string_view entryName) {
    return std::string(entryName).append(kTempSuffix);
}

std::optional<JournalEntryId> parseEntryName(std::string_view name) {
    if (!name.ends_with(kEntrySuffix))
        return std::nullopt;
    const std::string_view stem = name.substr(0, name.size() - kEntrySuffix.size());
    // An id holds no dot, so the first one ends it.
    const std::size_t dot = stem.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const std::string_view id = stem.substr(0, dot);
    // "1f-2.7.entry" gives serial 7, but "1f-2.07.entry" is refused, and so is "1f-2.1.2.entry",
    // where "1.2" is not a number.
    const std::string_view number = stem.substr(dot + 1);
    // Below one million: at most six digits, and no leading zero so that each
    // serial has one name only.
    if (!isValidSessionId(id) || number.empty() || number.size() > 6 ||
        (number.size() > 1 && number.front() == '0') ||
        !std::all_of(number.begin(), number.end(), isDigit))
        return std::nullopt;
    int serial = 0;
    // Six digits at most give 999999, so the sum cannot overflow an int.
    for (const char c : number)
        serial = serial * 10 + (c - '0');
    return JournalEntryId{std::string(id), serial};
}

namespace {

// The entry a temporary file is being written for.
std::optional<JournalEntryId> tempEntry(std::string_view name) {
    if (!name.ends_with(kTempSuffix))
        return std::nullopt;
    return parseEntryName(name.substr(0, name.size() - kTempSuffix.size()));
}

} // namespace

std::vector<std::string> sessionsNamed(const std::vector<std::string>& names,
                                       std::string_view ownSessionId) {
    std::vector<std::string> sessions;
    for (const std::string& name : names) {
        if (std::optional<std::string> id = parseSessionLockName(name))
            sessions.push_back(std::move(*id));
        else if (std::optional<JournalEntryId> entry = parseEntryName(name))
            sessions.push_back(std::move(entry->sessionId));
        else if (std::optional<JournalEntryId> temp = tempEntry(name))
            sessions.push_back(std::move(temp->sessionId));
    }
    std::sort(sessions.begin(), sessions.end());
    sessions.erase(std::unique(sessions.begin(), sessions.end()), sessions.end());
    std::erase(sessions, ownSessionId);
    return sessions;
}

OrphanedFiles orphanedFiles(const std::vector<std::string>& names,
                            const std::vector<std::string>& liveSessionIds,
                            std::string_view ownSessionId) {
    std::vector<std::string> live = liveSessionIds;
    std::sort(live.begin(), live.end());
    const auto ended = [&](const std::string& id) {
        return id != ownSessionId && !std::binary_search(live.begin(), live.end(), id);
    };
    OrphanedFiles orphans;
    for (const std::string& name : names) {
        if (std::optional<JournalEntryId> id = parseEntryName(name)) {
            if (ended(id->sessionId))
                orphans.entries.push_back(std::move(*id));
        } else if (std::optional<JournalEntryId> temp = tempEntry(name)) {
            if (ended(temp->sessionId))
                orphans.tempFiles.push_back(name);
        }
    }
    std::sort(orphans.entries.begin(), orphans.entries.end());
    orphans.entries.erase(std::unique(orphans.entries.begin(), orphans.entries.end()),
                          orphans.entries.end());
    std::sort(orphans.tempFiles.begin(), orphans.tempFiles.end());
    orphans.tempFiles.erase(std::unique(orphans.tempFiles.begin(), orphans.tempFiles.end()),
                            orphans.tempFiles.end());
    return orphans;
}

std::string journalFailureNotice(std::string_view folder, int err) {
    return "Unsaved changes cannot be kept for recovery in " + std::string(folder) + ": " +
           withFullStop(ioErrorText(err));
}

// Takes the outcome of each attempt, 0 for success. A success ends the run of failures and clears
// m_told, so the next run can be reported afresh.
void JournalTrouble::onResult(int err) {
    if (err == 0) {
        m_failing = false;
        m_told = false;
        return;
    }
    // The first failure of a run: nothing has been told about this run yet.
    if (!m_failing)
        m_told = false;
    m_failing = true;
    // The latest reason, should the run's first not have been told yet.
    if (!m_told)
        m_error = err;
}

std::string recoveryQuestion(int count) {
    // The count selects the wording: 1 gives "1 unsaved recipe?", any other number the plural.
    return "Larnowe was not closed properly. Do you wish to recover " + std::to_string(count) +
           (count == 1 ? " unsaved recipe?" : " unsaved recipes?");
}

} // namespace larnowe
