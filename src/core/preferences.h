#pragma once

#include "core/bytestreams.h"

#include <array>
#include <cstddef>
#include <cstdint>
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

// The display preferences, in the order of their bytes in the file. A new
// one is a name here, its byte in kDefaultPreferencesContent, its check box in
// the options dialog and what it switches in the main window.
enum class DisplayOption : std::uint8_t { Toolbar, Hints, StatusLine };
inline constexpr std::array<DisplayOption, 3> kDisplayOptions{
    DisplayOption::Toolbar, DisplayOption::Hints, DisplayOption::StatusLine};
inline constexpr std::size_t kDisplayOptionCount = kDisplayOptions.size();
static_assert(kDefaultPreferencesContent.size() == kDisplayOptionCount);

// The byte of larn.ini that holds the option.
constexpr std::size_t byteOf(DisplayOption option) {
    return std::size_t(option);
}

// Defaults are the main window's designed state: everything shown.
struct DisplayPreferences final {
    std::array<bool, kDisplayOptionCount> shown = allShown();

    bool operator[](DisplayOption option) const { return shown[byteOf(option)]; }
    bool& operator[](DisplayOption option) { return shown[byteOf(option)]; }
    friend constexpr bool operator==(const DisplayPreferences&,
                                     const DisplayPreferences&) = default;

private:
    static constexpr std::array<bool, kDisplayOptionCount> allShown() {
        std::array<bool, kDisplayOptionCount> all{};
        all.fill(true);
        return all;
    }
};

// Whether the flag at `position` is on, given the bytes read so far. Only '1'
// is on; a missing byte, or one at or after a Ctrl-Z, reads as off. Exposed per
// position so a reader that fails part way can apply just what it got.
bool preferenceOn(std::string_view bytes, std::size_t position);

// Reads the flags from an opened file, handing each to `apply` as soon as its
// byte is known: a read that fails part way leaves the flags before it applied
// and the rest untouched. Stops at the last flag's byte, the end or a Ctrl-Z.
// Returns 0, or the errno value of the failed read.
int readPreferences(ByteSource& source,
                    const std::function<void(DisplayOption option, bool on)>& apply);

// One byte per flag, '1' or '0' each, no line end.
std::string formatPreferences(const DisplayPreferences& prefs);

} // namespace larnowe
