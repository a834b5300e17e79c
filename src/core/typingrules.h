#pragma once

#include "core/ovkrecord.h"
#include "core/recipefields.h"
#include "core/textcodec.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the recipe window lets the user type: UTF-8 text in, decisions out.
// The window turns its widgets' edits into these calls and does nothing else
// with them.

namespace larnowe {

// Typing limits, in code points. The Date also has a byte bound, the reader's
// kDateMaxBytes, in the encoding it will be written in.
inline constexpr std::size_t kDateMaxChars = 25;
inline constexpr std::size_t kNameMaxChars = 250;

// An edit of a length-limited field is accepted when the result is within the
// limit or no longer than before. Loaded text is never cut to the limit, so an
// over-long field can still be shortened but not grown.
inline constexpr bool lengthEditAccepted(std::size_t newLength, std::size_t oldLength,
                                         std::size_t limit) {
    return newLength <= limit || newLength <= oldLength;
}

// Whether a Date fits what the recipe window accepts when typing: at most
// kDateMaxChars code points and at most kDateMaxBytes bytes in enc.
bool dateFits(std::string_view utf8Date, TextEncoding enc);

// Typing rule for the Date: each of the two bounds (code points, encoded bytes)
// holds by lengthEditAccepted, so a loaded over-long Date can be shortened.
// Both texts are measured in the encoding the new one will be written in.
bool dateEditAccepted(std::string_view oldUtf8Date, std::string_view newUtf8Date, TextEncoding enc);

// A Windows-1252 recipe whose Date is made of many non-ASCII characters can
// outgrow kDateMaxBytes when it has to be written as UTF-8; an edit that would
// force that is refused.
inline bool utf8KeepsDateLoadable(std::string_view utf8Date) {
    return utf8Date.size() <= kDateMaxBytes;
}

// The encoding a recipe is written in: a Windows-1252 recipe stays so while
// Windows-1252 holds all its text, and is written in UTF-8 entirely once it
// does not.
constexpr TextEncoding writeEncoding(TextEncoding recipe, bool textHoldsInCp1252) {
    return recipe == TextEncoding::Windows1252 && textHoldsInCp1252 ? TextEncoding::Windows1252
                                                                    : TextEncoding::Utf8;
}

// What an edit of one field is judged against besides its own text.
struct EditContext final {
    TextEncoding encoding = TextEncoding::Utf8; // the recipe's
    // Windows-1252 holds every field but the one edited.
    bool othersHoldInCp1252 = true;
    // The Date as it stands (UTF-8); not looked at when the Date is edited.
    std::string_view date;
};

// Whether the field may go from oldText to newText (UTF-8): the Date's
// character and byte bounds, the Recipe Name's length, and no edit that would
// force a Windows-1252 recipe into UTF-8 when its Date would then outgrow what
// the reader accepts.
bool editAccepted(RecipeField field, std::string_view oldText, std::string_view newText,
                  const EditContext& context);

// Text typed, pasted or dropped into a multi-line field; only the encoding
// rule applies there.
bool insertAccepted(std::string_view inserted, const EditContext& context);

// An edit as the bytes both texts share at the start and at the end, each cut
// back to whole code points; the new text holds its insertion between them.
struct EditSplit final {
    std::size_t prefix = 0;
    std::size_t suffix = 0;
};
EditSplit splitEdit(std::string_view oldText, std::string_view newText);

struct FittedEdit final {
    std::string text;
    std::size_t cursor = 0; // byte offset just after what was kept of the insertion
};

// An edit that goes past the rules (a paste) with its insertion cut to the
// longest head that still fits, at a whole code point: nullopt when not even
// its first character fits. An edit that fits as it is comes back unchanged,
// its cursor after the insertion.
std::optional<FittedEdit> fitEdit(RecipeField field, std::string_view oldText,
                                  std::string_view newText, const EditContext& context);

// Where a field's text has characters Windows-1252 cannot hold, kept up to date
// edit by edit, so that whether the field holds is known without looking at
// the rest of its text. Positions count UTF-16 code units, as the text widgets
// do; text is UTF-8, and a byte that is not well-formed UTF-8 is one unit that
// Windows-1252 cannot hold.
class Cp1252Spots final {
public:
    void assign(std::string_view utf8);
    // From `position` on, `removed` units of the text were replaced by `added`.
    void replace(std::size_t position, std::size_t removed, std::string_view added);
    bool holds() const { return m_spots.empty(); }
    const std::vector<std::size_t>& positions() const { return m_spots; }

private:
    std::vector<std::size_t> m_spots; // ascending
};

} // namespace larnowe
