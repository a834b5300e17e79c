#pragma once

#include "core/recipefields.h"

#include <string>
#include <string_view>

namespace larnowe {

// Multi-line fields keep CR LF between their lines in files and printouts,
// and "\n" in the text widgets. Both run in one pass over the text.
std::string crlfToLf(std::string_view text);
std::string lfToCrlf(std::string_view text);
// lfToCrlf appending to out, for text that comes in pieces.
void appendLfToCrlf(std::string& out, std::string_view text);

// A field's text from the widget's form to the one files and printouts hold,
// and back; a single-line field's text is the same in both.
std::string recipeLineEnds(RecipeField field, std::string_view widgetText);
std::string widgetLineEnds(RecipeField field, std::string_view recipeText);

} // namespace larnowe
