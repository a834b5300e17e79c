#include "core/lineends.h"

#include <cstring>

namespace larnowe {

// Both copy the runs between line ends in bulk: memchr finds the next end
// far faster than a byte loop can, and most lines are dozens of bytes long.

std::string crlfToLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const char* const end = text.data() + text.size();
    const char* copied = text.data(); // the bytes before it are in out
    for (const char* p = copied; p != end;) {
        const auto* cr = static_cast<const char*>(std::memchr(p, '\r', std::size_t(end - p)));
        if (cr == nullptr)
            break;
        p = cr + 1;
        if (p != end && *p == '\n') {
            out.append(copied, cr);
            copied = p;
        }
    }
    out.append(copied, end);
    return out;
}

std::string lfToCrlf(std::string_view text) {
    const char* const end = text.data() + text.size();
    std::size_t lines = 0;
    for (const char* p = text.data(); p != end; ++lines) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        if (lf == nullptr)
            break;
        p = lf + 1;
    }
    std::string out;
    out.reserve(text.size() + lines);
    appendLfToCrlf(out, text);
    return out;
}

void appendLfToCrlf(std::string& out, std::string_view text) {
    while (!text.empty()) {
        const auto* lf = static_cast<const char*>(std::memchr(text.data(), '\n', text.size()));
        if (lf == nullptr) {
            out.append(text);
            return;
        }
        out.append(text.data(), lf);
        out += "\r\n";
        text.remove_prefix(std::size_t(lf - text.data()) + 1);
    }
}

std::string recipeLineEnds(RecipeField field, std::string_view widgetText) {
    return isMultiLine(field) ? lfToCrlf(widgetText) : std::string(widgetText);
}

std::string widgetLineEnds(RecipeField field, std::string_view recipeText) {
    return isMultiLine(field) ? crlfToLf(recipeText) : std::string(recipeText);
}

} // namespace larnowe
