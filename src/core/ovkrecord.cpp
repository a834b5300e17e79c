#include "core/ovkrecord.h"

#include "core/bytescan.h"
#include "core/check.h"
#include "core/endofdata.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace larnowe {

FieldViews viewsOf(const RecipeFields& fields) {
    FieldViews views;
    for (int i = 0; i < kRecipeFieldCount; ++i)
        views[std::size_t(i)] = fieldAt(fields, i);
    return views;
}

namespace {

void encodeInto(const FieldViews& fields, std::string& out) {
    std::size_t total = 2 * std::size_t(kRecipeFieldCount);
    for (const std::string_view f : fields)
        total += f.size();
    out.clear();
    out.reserve(total);
    for (const std::string_view f : fields) {
        out += f;
        out.append(2, '\0');
    }
}

} // namespace

void encodeRecipe(const RecipeFields& fields, std::string& out) {
    encodeInto(viewsOf(fields), out);
}

std::string encodeRecipe(const RecipeFields& fields) {
    return encodeRecord(viewsOf(fields));
}

std::string encodeRecord(const FieldViews& fields) {
    std::string out;
    encodeInto(fields, out);
    return out;
}

namespace {

constexpr int kReadFailed = -1;
constexpr std::size_t kChunk = std::size_t{64} * 1024;
// Steps of the bounded Date reader; reaching step 50 rejects the record.
constexpr int kDateMaxSteps = 49;
// Largest up-front reservation from a source's size hint; past it a field grows
// as usual, so a wrong hint cannot ask for absurd amounts.
constexpr std::size_t kMaxReserve = std::size_t{1} << 30;

// One load. [m_p, m_end) is the unconsumed part of a window of at most 64 KiB:
// pointing into the bytes when they are in memory, into the buffer the source
// fills otherwise.
class RecordReader final {
public:
    explicit RecordReader(std::string_view bytes)
        : m_view(bytes), m_begin(bytes.data()), m_p(bytes.data()), m_end(bytes.data()) {}
    explicit RecordReader(ByteSource& source)
        : m_source(&source), m_buffer(std::make_unique<char[]>(kChunk)) {}

    void run(LoadResult& r);

private:
    enum class DateEnd { Accepted, Rejected, Failed };
    enum class FieldEnd { Complete, EndOfData, Failed };

    bool refill();
    int next();
    DateEnd readDate(std::string& shown);
    FieldEnd readOpenField(std::string& shown);
    void reserveForRest(std::string& shown) const;
    std::int64_t restAfterWindow() const;
    std::uint64_t used() const { return m_base + static_cast<std::uint64_t>(m_p - m_begin); }

    std::string_view m_view; // bytes in memory: windows point into it, nothing is copied
    ByteSource* m_source = nullptr;
    std::unique_ptr<char[]> m_buffer;
    const char* m_begin = nullptr;
    const char* m_p = nullptr;
    const char* m_end = nullptr;
    std::uint64_t m_base = 0; // stream offset of m_begin
    bool m_atEnd = false;     // no further window: physical end, a byte 26 or a failure
    bool m_failed = false;
    int m_error = 0;
};

// Moves to the next chunk once the window is used up. Chunks keep a large
// field's scan and copy within the cache. False at the end of data or on a
// failure; the source is not asked again after either.
bool RecordReader::refill() {
    if (m_atEnd)
        return false;
    m_base += static_cast<std::uint64_t>(m_end - m_begin);
    m_begin = m_p = m_end;
    if (m_source == nullptr) {
        if (m_base >= m_view.size()) {
            m_atEnd = true;
            return false;
        }
        m_begin = m_p = m_view.data() + m_base;
        m_end = m_begin + std::min(kChunk, m_view.size() - static_cast<std::size_t>(m_base));
        return true;
    }
    m_begin = m_p = m_end = m_buffer.get();
    const long n = m_source->read(m_buffer.get(), kChunk);
    if (n <= 0) {
        m_atEnd = true;
        if (n < 0) {
            m_failed = true;
            m_error = m_source->lastError() != 0 ? m_source->lastError() : EIO;
        }
        return false;
    }
    LARNOWE_ASSERT(static_cast<std::size_t>(n) <= kChunk); // what the source was asked for
    m_end = m_begin + std::min(static_cast<std::size_t>(n), kChunk);
    return true;
}

// The next character under the end-of-data rule: 26 at and beyond the end,
// kReadFailed once the source has failed.
int RecordReader::next() {
    if (m_p == m_end && !refill())
        return m_failed ? kReadFailed : kEndOfData;
    const int c = static_cast<unsigned char>(*m_p);
    if (c == kEndOfData) {
        // The data ends here: shrink the window so nothing after it is used.
        m_end = m_p;
        m_atEnd = true;
        return kEndOfData;
    }
    ++m_p;
    return c;
}

RecordReader::DateEnd RecordReader::readDate(std::string& shown) {
    bool showing = true;
    for (int step = 1; step <= kDateMaxSteps; ++step) {
        const int c = next();
        if (c == kReadFailed)
            return DateEnd::Failed;
        // Every later read yields 26 too, so no terminator can follow and the
        // steps would run out: reject now rather than count to 50.
        if (c == kEndOfData)
            return DateEnd::Rejected;
        if (c != 0) {
            if (showing)
                shown.push_back(static_cast<char>(c));
            continue;
        }
        const int d = next();
        if (d == kReadFailed)
            return DateEnd::Failed;
        if (d == 0)
            return DateEnd::Accepted;
        if (d == kEndOfData)
            return DateEnd::Rejected;
        showing = false; // a NUL and its follower are read but not shown
    }
    return DateEnd::Rejected;
}

// A NUL is always the first character of a step (a NUL as the second one
// completes the field), so the field ends at the first two adjacent NULs.
RecordReader::FieldEnd RecordReader::readOpenField(std::string& shown) {
    bool showing = true;
    bool reserved = false;
    for (;;) {
        if (m_p == m_end) {
            if (showing && !reserved && !shown.empty()) {
                reserveForRest(shown);
                reserved = true;
            }
            if (!refill())
                return m_failed ? FieldEnd::Failed : FieldEnd::EndOfData;
        }
        const char* stop = findNulOrEndOfData(m_p, m_end);
        LARNOWE_ASSERT(stop >= m_p && stop <= m_end);
        if (showing)
            shown.append(m_p, stop);
        m_p = stop;
        if (stop == m_end)
            continue;
        if (*stop != '\0') { // byte 26
            next();
            return FieldEnd::EndOfData;
        }
        ++m_p;
        const int d = next();
        if (d == 0)
            return FieldEnd::Complete;
        if (d == kReadFailed)
            return FieldEnd::Failed;
        if (d == kEndOfData)
            return FieldEnd::EndOfData;
        showing = false;
    }
}

// A field that outgrows its first chunk is probably large: size it once for
// the rest of the source instead of doubling through copies.
void RecordReader::reserveForRest(std::string& shown) const {
    const std::int64_t rest = restAfterWindow();
    if (rest <= 0)
        return;
    shown.reserve(shown.size() + std::min(static_cast<std::size_t>(rest), kMaxReserve));
}

std::int64_t RecordReader::restAfterWindow() const {
    if (m_source != nullptr)
        return m_source->sizeHint();
    return static_cast<std::int64_t>(m_view.size() - m_base) - (m_end - m_begin);
}

// Fills r, keeping the storage its strings already have.
void RecordReader::run(LoadResult& r) {
    r.outcome = LoadResult::Rejected;
    r.fieldsSet = 0;
    r.errorCode = 0;
    r.cutShort = false;
    for (int i = 0; i < kRecipeFieldCount; ++i)
        fieldAt(r.fields, i).clear();
    switch (readDate(r.fields.date)) {
    case DateEnd::Failed:
        r.outcome = LoadResult::ReadError;
        r.errorCode = m_error;
        r.fields.date.clear();
        r.bytesUsed = used();
        return;
    case DateEnd::Rejected:
        r.outcome = LoadResult::Rejected;
        r.fields.date.clear();
        r.bytesUsed = used();
        return;
    case DateEnd::Accepted:
        break;
    }
    r.outcome = LoadResult::Loaded;
    r.fieldsSet = 1;
    for (int i = 1; i < kRecipeFieldCount; ++i) {
        std::string& text = fieldAt(r.fields, i);
        const FieldEnd end = readOpenField(text);
        if (end == FieldEnd::Failed) {
            text.clear();
            r.outcome = LoadResult::ReadError;
            r.errorCode = m_error;
            break;
        }
        if (end == FieldEnd::EndOfData) {
            r.cutShort = true;
            r.fieldsSet = kRecipeFieldCount;
            break;
        }
        r.fieldsSet = i + 1;
    }
    LARNOWE_ASSERT(r.outcome != LoadResult::Loaded || r.fieldsSet == kRecipeFieldCount);
    r.bytesUsed = used();
}

} // namespace

LoadResult decodeRecipe(ByteSource& source) {
    LoadResult r;
    RecordReader(source).run(r);
    return r;
}

LoadResult decodeRecipe(std::string_view bytes) {
    LoadResult r;
    RecordReader(bytes).run(r);
    return r;
}

void decodeRecipe(ByteSource& source, LoadResult& into) {
    RecordReader(source).run(into);
}

void decodeRecipe(std::string_view bytes, LoadResult& into) {
    RecordReader(bytes).run(into);
}

} // namespace larnowe
