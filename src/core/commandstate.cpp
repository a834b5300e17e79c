/*
 * Pairs each row of the fixed table, in table order, with one flag: whether the window count is
 * above zero.
 */
#include "core/commandstate.h"

namespace larnowe {

std::array<CommandState, kCommandRows.size()> commandStates(int openRecipeWindows) {
    const bool open = openRecipeWindows > 0;
    std::array<CommandState, kCommandRows.size()> out{};
    for (std::size_t i = 0; i < kCommandRows.size(); ++i)
        out[i] = {kCommandRows[i], open};
    return out;
}

} // namespace larnowe
