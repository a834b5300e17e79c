#pragma once

#include "core/bytestreams.h"
#include "core/ovkrecord.h"
#include "core/recipefields.h"
#include "core/textcodec.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The one encoder of a recipe's save: the fields as the document holds them
// (the bytes of an unchanged field, the text of a changed one) to the bytes of
// the file. The save, the recovery journal's base, the tests and the fuzzer
// all run it.

namespace larnowe {

// A field's bytes, shared by whatever writes or prints them (across threads
// too), and never changed once taken.
using SharedBytes = std::shared_ptr<const std::string>;

// A changed field's text as UTF-8 with "\n" between a memo's lines, handed
// over in pieces so that a large memo is never copied whole. A piece may end
// anywhere, inside a character too.
class TextPieces {
public:
    virtual ~TextPieces() = default;
    // The next piece, empty once the whole text has been given; valid until
    // the next call.
    virtual std::string_view next() = 0;
    // Gives the text again from its first piece.
    virtual void restart() = 0;
    // At least as many UTF-8 bytes as the text has, or 0 when unknown; used
    // only to size the encoded bytes once.
    virtual std::size_t sizeBound() const { return 0; }
};

// A text held whole, given in pieces of at most pieceSize bytes.
class StringPieces final : public TextPieces {
public:
    explicit StringPieces(std::string_view text, std::size_t pieceSize = std::string_view::npos);
    std::string_view next() override;
    void restart() override { m_at = 0; }
    std::size_t sizeBound() const override { return m_text.size(); }

private:
    std::string_view m_text;
    std::size_t m_pieceSize;
    std::size_t m_at = 0;
};

// What a save takes of one field: its bytes while its text is what they show,
// else its text.
struct SaveField final {
    SharedBytes unchanged;      // in the recipe's encoding
    TextPieces* text = nullptr; // when not unchanged
};

struct SaveInput final {
    std::array<SaveField, kRecipeFieldCount> fields;
    // The encoding the unchanged fields' bytes are in: the recipe's.
    TextEncoding encoding = TextEncoding::Utf8;
    // The one the recipe is to be written in: its own while Windows-1252
    // holds every changed field.
    TextEncoding writeEncoding = TextEncoding::Utf8;
};

// The record a save writes, each field's bytes held once: those of an
// unchanged field are the ones it was given.
struct SavedRecord {
    std::array<SharedBytes, kRecipeFieldCount> fields;
    // The encoding written. Differs from writeEncoding only when a text turns
    // out beyond Windows-1252 after all: then the whole recipe goes to UTF-8.
    TextEncoding encoding = TextEncoding::Utf8;
    // The recipe's encoding changed, and the unchanged fields were transcoded.
    bool switchedToUtf8 = false;

    FieldViews views() const;
};

// The encoding a save of the input writes in.
TextEncoding saveEncoding(const SaveInput& input);

// One field's bytes in the save's encoding `written`: a changed field's text
// with CR LF between a memo's lines, an unchanged one's bytes as they are, or
// transcoded when the recipe goes to UTF-8. Given a sink, the bytes go to it
// as they are made (null once a write failed).
SharedBytes encodeSaveField(const SaveInput& input, TextEncoding written, RecipeField field,
                            ByteSink* sink = nullptr);

// The whole record in file order, each field followed by its terminator,
// written to the sink while it is encoded, so that no copy of a large text is
// made besides the bytes kept. False at the first failed write.
bool writeSave(const SaveInput& input, ByteSink& sink, SavedRecord& out);
// The same in an encoding saveEncoding gave for the input.
bool writeSave(const SaveInput& input, TextEncoding written, ByteSink& sink, SavedRecord& out);
// The same in memory.
SavedRecord encodeSave(const SaveInput& input);

// Whether a memo's text, given as a save gives it, is what bytes in enc show
// once loaded: the memo takes each CR LF, CR, U+2028, U+2029 and frame mark
// U+FDD0 or U+FDD1 for one line break. Reads both piece by piece, so that
// neither is copied whole.
bool memoShowsBytes(TextPieces& text, std::string_view bytes, TextEncoding enc);

} // namespace larnowe
