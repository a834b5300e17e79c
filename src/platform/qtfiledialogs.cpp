#include "platform/qtfiledialogs.h"

namespace larnowe {

QString QtFileDialogs::openFile(const Request&) { return {}; }
QString QtFileDialogs::saveFile(const Request&) { return {}; }

} // namespace larnowe
