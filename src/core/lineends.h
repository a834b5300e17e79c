#pragma once

#include <string>
#include <string_view>

namespace larnowe {

// Multi-line fields keep CR LF between their lines in files and printouts,
// and "\n" in the text widgets. Both run in one pass over the text.
std::string crlfToLf(std::string_view text);
std::string lfToCrlf(std::string_view text);

} // namespace larnowe
