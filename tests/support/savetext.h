#pragma once

#include "core/lineends.h"
#include "core/recipefields.h"
#include "core/saverecord.h"
#include "core/textcodec.h"

#include <string>
#include <string_view>
#include <vector>

namespace larnowe::test {

// Saves five texts (UTF-8, "\n" between a memo's lines) as changed fields
// through the save's encoder, each handed over in pieces of pieceSize bytes.
inline SavedRecord saveTexts(const RecipeFields& text, TextEncoding enc,
                             std::size_t pieceSize = std::string_view::npos) {
    std::vector<StringPieces> pieces;
    pieces.reserve(kRecipeFieldCount);
    SaveInput input;
    input.encoding = input.writeEncoding = enc;
    for (int i = 0; i < kRecipeFieldCount; ++i) {
        pieces.emplace_back(fieldAt(text, i), pieceSize);
        input.fields[std::size_t(i)].text = &pieces.back();
    }
    return encodeSave(input);
}

inline RecipeFields fieldsOf(const SavedRecord& record) {
    RecipeFields out;
    for (int i = 0; i < kRecipeFieldCount; ++i)
        fieldAt(out, i) = *record.fields[std::size_t(i)];
    return out;
}

// The text a recipe's bytes load as: in the encoding chosen for all five,
// a memo's CR LF as "\n".
inline RecipeFields shownText(const RecipeFields& raw) {
    const TextEncoding enc = chooseEncoding(raw);
    RecipeFields out;
    for (int i = 0; i < kRecipeFieldCount; ++i)
        fieldAt(out, i) = widgetLineEnds(RecipeField(i), decodeForDisplay(fieldAt(raw, i), enc));
    return out;
}

} // namespace larnowe::test
