#include "core/lineends.h"

#include <algorithm>

namespace larnowe {

std::string crlfToLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out.push_back(text[i]);
    }
    return out;
}

std::string lfToCrlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + std::size_t(std::count(text.begin(), text.end(), '\n')));
    for (char c : text) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

std::string recipeLineEnds(RecipeField field, std::string_view widgetText) {
    return isMultiLine(field) ? lfToCrlf(widgetText) : std::string(widgetText);
}

std::string widgetLineEnds(RecipeField field, std::string_view recipeText) {
    return isMultiLine(field) ? crlfToLf(recipeText) : std::string(recipeText);
}

} // namespace larnowe
