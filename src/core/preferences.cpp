/*
 * Turns the display flags into one character each and back, in the order of kDisplayOptions.
 * Reading asks the source for more only while the next flag's byte is missing. preferenceOn then
 * judges that position.
 */
#include "core/preferences.h"

#include "core/endofdata.h"

namespace larnowe {

bool preferenceOn(std::string_view bytes, std::size_t position) {
    if (position >= bytes.size())
        return false;
    // A Ctrl-Z ends the readable data: every read from there on yields Ctrl-Z.
    if (bytes.substr(0, position + 1).find(kEndOfData) != std::string_view::npos)
        return false;
    return bytes[position] == '1';
}

int readPreferences(ByteSource& source,
                    const std::function<void(DisplayOption option, bool on)>& apply) {
    constexpr std::size_t kFlags = kDisplayOptionCount;
    std::string bytes;
    bool atEnd = false;
    for (std::size_t position = 0; position < kFlags; ++position) {
        while (!atEnd && bytes.size() <= position) {
            char buf[kFlags];
            // Asking just for the missing bytes keeps both buf and bytes within three: after a
            // lone "1" the next request is for two.
            const long got = source.read(buf, kFlags - bytes.size());
            if (got < 0)
                return source.lastError();
            if (got == 0)
                atEnd = true;
            bytes.append(buf, static_cast<std::size_t>(got));
            // Past a Ctrl-Z every read yields Ctrl-Z: nothing more to ask for.
            if (bytes.find(kEndOfData) != std::string::npos)
                atEnd = true;
        }
        // Once the data has ended, the remaining flags are still applied, as off: a file holding
        // just "1" gives on, off, off.
        apply(kDisplayOptions[position], preferenceOn(bytes, position));
    }
    return 0;
}

std::string formatPreferences(const DisplayPreferences& prefs) {
    const auto digit = [](bool on) { return on ? '1' : '0'; };
    std::string out;
    for (const DisplayOption option : kDisplayOptions)
        out += digit(prefs[option]);
    return out;
}

} // namespace larnowe
