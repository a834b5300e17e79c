#include "preferences/preferencesfile.h"

#include "shell/mainform.h"

namespace larnowe {

void LoadPreferences(TMainForm&) {}

bool SavePreferences(TMainForm&, bool, bool, bool) { return true; }

} // namespace larnowe
