#pragma once

#include <string>
#include <vector>

namespace larnowe {

// The font list as the user sees it: each family once, by its plain name,
// sorted without regard to case. The toolkit names a family that several
// foundries provide once per foundry, as "Family [Foundry]"; the qualifier
// is dropped, since the plain name draws the family all the same.
std::vector<std::string> plainFamilyList(std::vector<std::string> families);

} // namespace larnowe
