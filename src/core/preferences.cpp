#include "core/preferences.h"

namespace larnowe {

namespace {
constexpr char kEndOfData = '\x1a';
}

bool preferenceOn(std::string_view bytes, std::size_t position) {
    if (position >= bytes.size())
        return false;
    // A Ctrl-Z ends the readable data: every read from there on yields Ctrl-Z.
    if (bytes.substr(0, position + 1).find(kEndOfData) != std::string_view::npos)
        return false;
    return bytes[position] == '1';
}

DisplayPreferences parsePreferences(std::string_view bytes) {
    return {preferenceOn(bytes, kToolbarByte), preferenceOn(bytes, kHintsByte),
            preferenceOn(bytes, kStatusLineByte)};
}

std::string formatPreferences(const DisplayPreferences& prefs) {
    const auto digit = [](bool on) { return on ? '1' : '0'; };
    return {digit(prefs.showToolbar), digit(prefs.showHints), digit(prefs.showStatusLine)};
}

} // namespace larnowe
