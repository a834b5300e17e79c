#include "core/fontlist.h"

#include <algorithm>
#include <string_view>

namespace larnowe {

namespace {

std::string_view withoutFoundry(std::string_view family) {
    if (!family.ends_with(']'))
        return family;
    const std::size_t open = family.rfind(" [");
    // A name that is all qualifier keeps it rather than become empty.
    if (open == std::string_view::npos || open == 0)
        return family;
    return family.substr(0, open);
}

char folded(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Case-insensitive, then by exact spelling, so that equal names end up next
// to each other and the order never depends on the input's.
bool before(const std::string& a, const std::string& b) {
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return folded(x) == folded(y); });
    if (ia == a.end() || ib == b.end()) {
        if (a.size() != b.size())
            return a.size() < b.size();
        return a < b;
    }
    return static_cast<unsigned char>(folded(*ia)) < static_cast<unsigned char>(folded(*ib));
}

} // namespace

std::vector<std::string> plainFamilyList(std::vector<std::string> families) {
    for (std::string& family : families)
        family.resize(withoutFoundry(family).size());
    std::sort(families.begin(), families.end(), before);
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

} // namespace larnowe
