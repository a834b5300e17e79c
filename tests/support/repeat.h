#pragma once

#include <string>
#include <string_view>

namespace larnowe::test {

// s written n times over.
inline std::string times(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace larnowe::test
