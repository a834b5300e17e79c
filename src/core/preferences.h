#pragma once

#include "core/bytestreams.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace larnowe {

inline constexpr std::string_view kPreferencesFileName = "larn.ini";

// Written when the file does not open at start-up.
inline constexpr std::string_view kDefaultPreferencesContent = "111";

// Shown with Abort and Retry when the file cannot be created.
inline constexpr std::string_view kPreferencesWriteFailedMessage =
    "File could not be written to!  Please make sure you have enough drive space.";

struct HintTiming final {
    int delayMs;
    int displayMs;
    friend constexpr bool operator==(const HintTiming&, const HintTiming&) = default;
};

// The main window starts with the first; reading "1" for tool tips from the
// file switches to the second. Nothing else touches the timing.
inline constexpr HintTiming kStartHintTiming{500, 2500};
inline constexpr HintTiming kHintTimingFromFile{500, 5000};

// Defaults are the main window's designed state: everything shown.
struct DisplayPreferences final {
    bool showToolbar = true;
    bool showHints = true;
    bool showStatusLine = true;
    friend constexpr bool operator==(const DisplayPreferences&,
                                     const DisplayPreferences&) = default;
};

// Byte positions of the three flags in the file.
inline constexpr std::size_t kToolbarByte = 0;
inline constexpr std::size_t kHintsByte = 1;
inline constexpr std::size_t kStatusLineByte = 2;

// Whether the flag at `position` is on, given the bytes read so far. Only '1'
// is on; a missing byte, or one at or after a Ctrl-Z, reads as off. Exposed per
// position so a reader that fails part way can apply just what it got.
bool preferenceOn(std::string_view bytes, std::size_t position);

// Reads the three flags from an opened file, handing each to `apply` as soon as
// its byte is known: a read that fails part way leaves the flags before it
// applied and the rest untouched. Stops at the third byte, the end or a Ctrl-Z.
// Returns 0, or the errno value of the failed read.
int readPreferences(ByteSource& source,
                    const std::function<void(std::size_t position, bool on)>& apply);

// Exactly three bytes, '1' or '0' each, no line end.
std::string formatPreferences(const DisplayPreferences& prefs);

} // namespace larnowe
