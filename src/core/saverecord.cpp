#include "core/saverecord.h"

#include "core/check.h"
#include "core/lineends.h"
#include "core/utf8.h"

#include <algorithm>
#include <cstring>

namespace larnowe {

namespace {

// A large field goes to the sink in pieces: one write of tens of MiB into the
// page cache took several times as long as the same bytes a MiB at a time.
constexpr std::size_t kWritePiece = std::size_t{1} << 20;

class NullSink final : public ByteSink {
public:
    bool write(const char*, std::size_t) override { return true; }
};

bool writeInPieces(ByteSink& sink, std::string_view bytes) {
    for (; !bytes.empty(); bytes.remove_prefix(std::min(bytes.size(), kWritePiece)))
        if (!sink.write(bytes.data(), std::min(bytes.size(), kWritePiece)))
            return false;
    return true;
}

// The bytes a UTF-8 sequence takes by its first byte; 1 for any other byte.
std::size_t sequenceLength(char lead) {
    const auto b = static_cast<unsigned char>(lead);
    return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

// The bytes at the end of s that begin a character whose rest is still to
// come; 0 when s ends with a whole one.
std::size_t openSequenceLength(std::string_view s) {
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, s.size()); ++back) {
        const char c = s[s.size() - back];
        if (isUtf8Continuation(c))
            continue;
        return sequenceLength(c) > back ? back : 0;
    }
    return 0;
}

// A changed field's text to its bytes, piece by piece. Without an output it
// only tells whether the encoding holds the text.
class TextEncoder final {
public:
    TextEncoder(TextEncoding enc, bool crlf, std::string* out)
        : m_enc(enc), m_crlf(crlf), m_out(out) {}

    // False once Windows-1252 cannot hold the text (or it is not UTF-8).
    bool add(std::string_view piece) {
        if (m_enc == TextEncoding::Utf8) {
            if (m_out != nullptr)
                append(piece);
            return true;
        }
        if (!m_open.empty()) {
            // The character the last piece began ends in this one.
            const std::size_t length = sequenceLength(m_open.front());
            while (m_open.size() < length && !piece.empty() && isUtf8Continuation(piece.front())) {
                m_open.push_back(piece.front());
                piece.remove_prefix(1);
            }
            if (m_open.size() < length)
                return piece.empty(); // still open, or cut short: not UTF-8
            if (!encode(m_open))
                return false;
            m_open.clear();
        }
        const std::size_t open = openSequenceLength(piece);
        if (!encode(piece.substr(0, piece.size() - open)))
            return false;
        m_open.assign(piece.substr(piece.size() - open));
        return true;
    }
    // False when the text ends inside a character.
    bool finish() const { return m_open.empty(); }

private:
    bool encode(std::string_view utf8) {
        if (m_out == nullptr)
            return holdsInCp1252(utf8);
        m_scratch.clear();
        if (!appendCp1252(utf8, m_scratch))
            return false;
        append(m_scratch);
        return true;
    }
    void append(std::string_view bytes) {
        if (m_crlf)
            appendLfToCrlf(*m_out, bytes);
        else
            m_out->append(bytes);
    }

    TextEncoding m_enc;
    bool m_crlf;
    std::string* m_out;
    std::string m_open; // the start of a character cut by the end of a piece
    std::string m_scratch;
};

bool holdsInCp1252(TextPieces& text) {
    text.restart();
    TextEncoder check(TextEncoding::Windows1252, false, nullptr);
    for (std::string_view piece = text.next(); !piece.empty(); piece = text.next())
        if (!check.add(piece))
            return false;
    return check.finish();
}

} // namespace

StringPieces::StringPieces(std::string_view text, std::size_t pieceSize)
    : m_text(text), m_pieceSize(std::max<std::size_t>(pieceSize, 1)) {}

std::string_view StringPieces::next() {
    const std::string_view piece = m_text.substr(m_at, m_pieceSize);
    m_at += piece.size();
    return piece;
}

FieldViews SavedRecord::views() const {
    FieldViews v;
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = *fields[i];
    return v;
}

TextEncoding saveEncoding(const SaveInput& input) {
    if (input.writeEncoding != TextEncoding::Windows1252)
        return input.writeEncoding;
    // The document took the text for Windows-1252; should one turn out beyond
    // it after all, the whole recipe goes to UTF-8.
    for (const SaveField& f : input.fields)
        if (!f.unchanged && f.text != nullptr && !holdsInCp1252(*f.text))
            return TextEncoding::Utf8;
    return TextEncoding::Windows1252;
}

SharedBytes encodeSaveField(const SaveInput& input, TextEncoding written, RecipeField field,
                            ByteSink* sink) {
    const SaveField& f = input.fields[std::size_t(fieldIndex(field))];
    if (f.unchanged) {
        // Unchanged bytes are kept as they are, transcoded when the recipe
        // moves to UTF-8: a lone CR in a memo stays what it is.
        SharedBytes bytes = written == input.encoding
                                ? f.unchanged
                                : std::make_shared<const std::string>(
                                      decodeForDisplay(*f.unchanged, input.encoding));
        if (sink != nullptr && !writeInPieces(*sink, *bytes))
            return nullptr;
        return bytes;
    }
    auto bytes = std::make_shared<std::string>();
    if (f.text == nullptr)
        return bytes;
    f.text->restart();
    // Sized once: growing a string of many MiB copies it and holds it twice.
    bytes->reserve(f.text->sizeBound());
    TextEncoder encoder(written, isMultiLine(field), bytes.get());
    std::size_t sent = 0;
    for (std::string_view piece = f.text->next(); !piece.empty(); piece = f.text->next()) {
        // saveEncoding found that the encoding holds the text.
        const bool held = encoder.add(piece);
        LARNOWE_ASSERT(held);
        if (sink != nullptr && bytes->size() - sent >= kWritePiece) {
            if (!writeInPieces(*sink, std::string_view(*bytes).substr(sent)))
                return nullptr;
            sent = bytes->size();
        }
    }
    LARNOWE_ASSERT(encoder.finish());
    if (sink != nullptr && !writeInPieces(*sink, std::string_view(*bytes).substr(sent)))
        return nullptr;
    return bytes;
}

bool writeSave(const SaveInput& input, ByteSink& sink, SavedRecord& out) {
    return writeSave(input, saveEncoding(input), sink, out);
}

bool writeSave(const SaveInput& input, TextEncoding written, ByteSink& sink, SavedRecord& out) {
    static constexpr char kTerminator[2] = {'\0', '\0'};
    out.encoding = written;
    out.switchedToUtf8 = out.encoding != input.encoding;
    for (const RecipeField f : kRecipeFieldOrder) {
        SharedBytes& bytes = out.fields[std::size_t(fieldIndex(f))];
        bytes = encodeSaveField(input, out.encoding, f, &sink);
        if (!bytes || !sink.write(kTerminator, 2))
            return false;
    }
    return true;
}

namespace {

// A memo's text as the text of its loaded bytes shows it: loading makes "\n"
// of each CR LF, and the memo a line break of each "\n", CR LF, CR, U+2028,
// U+2029, U+FDD0 and U+FDD1 left, all as "\n" here.
void appendShown(std::string_view loaded, std::string& out) {
    const std::string lf = crlfToLf(loaded);
    const std::string_view utf8 = lf;
    const auto special = [](char c) { return c == '\r' || c == '\xE2' || c == '\xEF'; };
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t run = i;
        while (run < utf8.size() && !special(utf8[run]))
            ++run;
        out.append(utf8.substr(i, run - i));
        i = run;
        if (i == utf8.size())
            break;
        const std::string_view at = utf8.substr(i, 3);
        if (at.front() == '\r') {
            out.push_back('\n');
            i += at.size() > 1 && at[1] == '\n' ? 2 : 1;
        } else if (at == "\u2028" || at == "\u2029" || at == "\uFDD0" || at == "\uFDD1") {
            out.push_back('\n');
            i += 3;
        } else {
            out.push_back(utf8[i++]);
        }
    }
}

} // namespace

bool memoShowsBytes(TextPieces& text, std::string_view bytes, TextEncoding enc) {
    // Pieces of the bytes that cut no character and no CR LF in two.
    static constexpr std::size_t kPiece = std::size_t{64} * 1024;
    text.restart();
    std::string_view unread; // of the text's current piece
    const auto textContinuesWith = [&](std::string_view want) {
        while (!want.empty()) {
            if (unread.empty() && (unread = text.next()).empty())
                return false;
            const std::size_t n = std::min(unread.size(), want.size());
            if (unread.substr(0, n) != want.substr(0, n))
                return false;
            unread.remove_prefix(n);
            want.remove_prefix(n);
        }
        return true;
    };
    std::string decoded;
    std::string shown;
    for (std::size_t from = 0; from < bytes.size();) {
        // Nor after a CR, whose meaning the bytes after it tell.
        std::size_t to = pieceEnd(bytes, from, kPiece);
        while (to < bytes.size() && bytes[to - 1] == '\r')
            to = pieceEnd(bytes, to, 1);
        std::string_view piece = bytes.substr(from, to - from);
        if (enc != TextEncoding::Utf8) {
            decoded = decodeForDisplay(piece, enc);
            piece = decoded;
        }
        shown.clear();
        appendShown(piece, shown);
        if (!textContinuesWith(shown))
            return false;
        from = to;
    }
    return unread.empty() && text.next().empty();
}

SavedRecord encodeSave(const SaveInput& input) {
    NullSink none;
    SavedRecord out;
    writeSave(input, none, out);
    return out;
}

} // namespace larnowe
