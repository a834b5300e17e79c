#pragma once

#include <string>
#include <string_view>

namespace larnowe {

// The program's folder for state that outlives a run but is no setting:
// $XDG_STATE_HOME/larnowe, or ~/.local/state/larnowe when XDG_STATE_HOME is
// unset, empty or relative. Takes the two variables' values (empty when
// unset); empty when neither gives an absolute folder.
std::string stateFolder(std::string_view xdgStateHome, std::string_view home);

} // namespace larnowe
