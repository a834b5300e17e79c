// Arbitrary bytes as a recipe file. Besides not crashing, hanging or reading
// past the data, the bulk reader must agree with a reader that follows the
// field step one character at a time, through memory and through chunked,
// failing sources alike; encoding then decoding gives the fields back; and the
// save's encoder gives every loaded recipe back byte for byte, its text handed
// over in pieces cut anywhere.

#include "check.h"
#include "core/lineends.h"
#include "core/ovkrecord.h"
#include "core/saverecord.h"
#include "core/textcodec.h"
#include "core/typingrules.h"
#include "memorysource.h"
#include "savetext.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace larnowe;
using larnowe::test::fieldsOf;
using larnowe::test::MemorySource;
using larnowe::test::saveTexts;
using larnowe::test::shownText;

namespace {

// The reading rule and the field step, literally: one character per call.
class StepReader final {
public:
    explicit StepReader(std::string_view data) : m_data(data) {}

    LoadResult load() {
        LoadResult r;
        std::string text;
        // Bounded reader: step 50 rejects, whether or not it completed the field.
        for (int stepNo = 1;; ++stepNo) {
            const bool completed = step(text);
            if (stepNo == 50)
                return r; // Rejected
            if (completed)
                break;
        }
        r.fields.date = shown(text);
        r.outcome = LoadResult::Loaded;
        r.fieldsSet = kRecipeFieldCount;
        for (int i = 1; i < kRecipeFieldCount && !r.cutShort; ++i) {
            text.clear();
            while (!step(text)) {
                if (m_ended) {
                    r.cutShort = true;
                    break;
                }
            }
            fieldAt(r.fields, i) = shown(text);
        }
        r.bytesUsed = m_pos;
        return r;
    }

private:
    int get() {
        if (m_ended || m_pos == m_data.size() || m_data[m_pos] == 26) {
            m_ended = true;
            return 26;
        }
        return static_cast<unsigned char>(m_data[m_pos++]);
    }

    bool step(std::string& text) {
        const int c = get();
        if (c != 0) {
            text.push_back(static_cast<char>(c));
            return false;
        }
        const int d = get();
        if (d == 0)
            return true;
        text.push_back('\0');
        text.push_back(static_cast<char>(d));
        return false;
    }

    // Up to the first NUL; a 26 in the text can only be the end of data.
    static std::string shown(const std::string& text) {
        return text.substr(0, std::min(text.find('\0'), text.find('\x1A')));
    }

    std::string_view m_data;
    std::size_t m_pos = 0;
    bool m_ended = false;
};

// Well-formedness straight from the table of UTF-8 byte sequences.
bool referenceUtf8(std::string_view s) {
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const auto in = [&](std::size_t k, int lo, int hi) {
        return k < s.size() && at(k) >= lo && at(k) <= hi;
    };
    while (i < s.size()) {
        const int b = at(i);
        std::size_t len = 0;
        if (b <= 0x7F)
            len = 1;
        else if (b >= 0xC2 && b <= 0xDF)
            len = in(i + 1, 0x80, 0xBF) ? 2 : 0;
        else if (b == 0xE0)
            len = in(i + 1, 0xA0, 0xBF) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
        else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
            len = in(i + 1, 0x80, 0xBF) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
        else if (b == 0xED)
            len = in(i + 1, 0x80, 0x9F) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
        else if (b == 0xF0)
            len = in(i + 1, 0x90, 0xBF) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
        else if (b >= 0xF1 && b <= 0xF3)
            len = in(i + 1, 0x80, 0xBF) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
        else if (b == 0xF4)
            len = in(i + 1, 0x80, 0x8F) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

// Hands out at most `chunk` bytes per read and fails once asked at `failAt`.
class ScriptedSource final : public ByteSource {
public:
    ScriptedSource(std::string_view data, std::size_t chunk, std::size_t failAt)
        : m_data(data), m_chunk(chunk), m_failAt(failAt) {}
    long read(char* buf, std::size_t n) override {
        if (m_pos >= m_failAt)
            return -1;
        const std::size_t count = std::min({n, m_chunk, m_failAt - m_pos, m_data.size() - m_pos});
        std::copy_n(m_data.data() + m_pos, count, buf);
        m_pos += count;
        return static_cast<long>(count);
    }
    int lastError() const override { return EIO; }
    std::int64_t sizeHint() const override { return static_cast<std::int64_t>(m_pos % 5) - 1; }
    std::size_t delivered() const { return m_pos; }

private:
    std::string_view m_data;
    std::size_t m_chunk;
    std::size_t m_failAt;
    std::size_t m_pos = 0;
};

bool sameLoad(const LoadResult& a, const LoadResult& b) {
    return a.outcome == b.outcome && a.fields == b.fields && a.fieldsSet == b.fieldsSet &&
           a.cutShort == b.cutShort && a.errorCode == b.errorCode && a.bytesUsed == b.bytesUsed;
}

void checkLoad(std::string_view data) {
    const LoadResult r = decodeRecipe(data);
    const LoadResult ref = StepReader(data).load();
    CHECK(r.outcome == ref.outcome);
    CHECK(r.fields == ref.fields);
    CHECK(r.fieldsSet == ref.fieldsSet);
    CHECK(r.cutShort == ref.cutShort);
    CHECK(r.errorCode == 0);
    CHECK(r.bytesUsed <= data.size());
    if (r.outcome == LoadResult::Loaded)
        CHECK(r.bytesUsed == ref.bytesUsed);
    else
        CHECK(r.fields == RecipeFields{});

    // Through a source: chunk boundaries anywhere, and a failure at any offset
    // either shows as a clean ReadError or, past what the record needs, not at all.
    const std::size_t chunk = 1 + data.size() % 13;
    ScriptedSource whole(data, chunk, SIZE_MAX);
    CHECK(sameLoad(decodeRecipe(whole), r));
    CHECK(whole.delivered() <= r.bytesUsed + chunk);

    const std::size_t failAt =
        data.empty() ? 0 : static_cast<unsigned char>(data[0]) % (data.size() + 1);
    ScriptedSource failing(data, chunk, failAt);
    const LoadResult f = decodeRecipe(failing);
    if (f.outcome == LoadResult::ReadError) {
        CHECK(failAt <= r.bytesUsed);
        CHECK(f.errorCode == EIO);
        CHECK(!f.cutShort);
        const int complete = r.outcome == LoadResult::Loaded ? r.fieldsSet : 0;
        CHECK(f.fieldsSet <= complete);
        for (int i = 0; i < kRecipeFieldCount; ++i)
            CHECK(fieldAt(f.fields, i) == (i < f.fieldsSet ? fieldAt(r.fields, i) : ""));
    } else {
        CHECK(sameLoad(f, r));
    }
    if (failAt > r.bytesUsed)
        CHECK(f.outcome != LoadResult::ReadError);

    // Saved without edits, a loaded recipe comes back byte for byte: from the
    // bytes kept, and from the text it shows, but for a memo's lone LF, which
    // the text cannot tell from a CR LF.
    const TextEncoding enc = chooseEncoding(r.fields);
    SaveInput kept;
    kept.encoding = kept.writeEncoding = enc;
    for (int i = 0; i < kRecipeFieldCount; ++i)
        kept.fields[std::size_t(i)].unchanged =
            std::make_shared<const std::string>(fieldAt(r.fields, i));
    const SavedRecord keptSave = encodeSave(kept);
    CHECK(!keptSave.switchedToUtf8);
    for (std::size_t i = 0; i < keptSave.fields.size(); ++i)
        CHECK(keptSave.fields[i] == kept.fields[i].unchanged);

    const RecipeFields shown = shownText(r.fields);
    for (int i = 0; i < kRecipeFieldCount; ++i)
        CHECK(isStrictUtf8(fieldAt(shown, i)));
    // Whether a memo still shows its bytes does not hang on where the pieces
    // of its text end.
    for (const RecipeField memo : {RecipeField::Ingredients, RecipeField::Directions}) {
        const std::string& text = fieldAt(shown, memo);
        StringPieces whole(text);
        StringPieces cut(text, 1 + data.size() % 3);
        CHECK(memoShowsBytes(whole, fieldAt(r.fields, memo), enc) ==
              memoShowsBytes(cut, fieldAt(r.fields, memo), enc));
    }
    const SavedRecord saved = saveTexts(shown, enc, 1 + data.size() % 7);
    CHECK(!saved.switchedToUtf8);
    CHECK(saved.encoding == enc);
    for (int i = 0; i < kRecipeFieldCount; ++i) {
        const std::string& raw = fieldAt(r.fields, i);
        CHECK(*saved.fields[std::size_t(i)] ==
              (isMultiLine(RecipeField(i)) ? lfToCrlf(crlfToLf(raw)) : raw));
    }
}

// Five fields without NUL or 26 cut from the input: written and read back, they
// are the same fields, unless the Date is beyond the reader's bound.
void checkRoundTrip(std::string_view data) {
    RecipeFields f;
    int index = 0;
    for (const char c : data) {
        if (c == '\0') {
            index = std::min(index + 1, kRecipeFieldCount - 1);
            continue;
        }
        if (c != '\x1A')
            fieldAt(f, index).push_back(c);
    }
    const std::string bytes = encodeRecipe(f);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{64} * 1024}) {
        MemorySource source(bytes, chunk);
        const LoadResult r = decodeRecipe(source);
        if (f.date.size() <= kDateMaxBytes) {
            CHECK(r.outcome == LoadResult::Loaded);
            CHECK(r.fields == f);
            CHECK(!r.cutShort);
            CHECK(r.bytesUsed == bytes.size());
            if (chunk == 1)
                CHECK(source.delivered() == bytes.size());
        } else {
            CHECK(r.outcome == LoadResult::Rejected);
        }
    }
}

void checkCodec(std::string_view data) {
    CHECK(isStrictUtf8(data) == referenceUtf8(data));
    const std::string shown = decodeForDisplay(data, TextEncoding::Windows1252);
    CHECK(isStrictUtf8(shown));
    CHECK(encodeFromDisplay(shown, TextEncoding::Windows1252) == std::string(data));
    // Encoding is the exact inverse wherever it succeeds.
    if (const auto cp = encodeFromDisplay(data, TextEncoding::Windows1252)) {
        CHECK(isStrictUtf8(data));
        CHECK(decodeForDisplay(*cp, TextEncoding::Windows1252) == data);
        CHECK(encodedSize(data, TextEncoding::Windows1252) == cp->size());
    } else {
        CHECK(encodedSize(data, TextEncoding::Windows1252) == data.size());
    }
    if (isStrictUtf8(data) && data.find('\0') == std::string_view::npos &&
        data.find('\x1A') == std::string_view::npos) {
        // Any Date the typing check lets through loads back, in either encoding.
        for (TextEncoding enc : {TextEncoding::Utf8, TextEncoding::Windows1252}) {
            if (!dateFits(data, enc))
                continue;
            const SavedRecord e = saveTexts({std::string(data), "", "", "", ""}, enc);
            CHECK(e.fields[0]->size() <= kDateMaxBytes);
            const LoadResult r = decodeRecipe(encodeRecord(e.views()));
            CHECK(r.outcome == LoadResult::Loaded);
            CHECK(r.fields.date == *e.fields[0]);
            // Windows-1252 bytes that happen to be UTF-8 reopen as UTF-8.
            if (chooseEncoding(r.fields) == e.encoding)
                CHECK(shownText(r.fields).date == data);
        }
    }
    // Any text, well-formed or not, cut into pieces anywhere, encodes as it
    // does whole.
    for (TextEncoding enc : {TextEncoding::Utf8, TextEncoding::Windows1252}) {
        const RecipeFields text{"", std::string(data), std::string(data), "", ""};
        const SavedRecord whole = saveTexts(text, enc);
        const SavedRecord cut = saveTexts(text, enc, 1 + data.size() % 5);
        CHECK(cut.encoding == whole.encoding);
        CHECK(fieldsOf(cut) == fieldsOf(whole));
        if (whole.encoding == TextEncoding::Windows1252)
            CHECK(*whole.fields[1] == *encodeFromDisplay(data, enc));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    checkLoad(data);
    checkRoundTrip(data);
    checkCodec(data);
    return 0;
}
