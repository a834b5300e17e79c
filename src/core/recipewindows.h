#pragma once

#include <string>

namespace larnowe {

inline constexpr int kMaxRecipeWindows = 10;

inline constexpr const char* kTooManyWindowsMessage =
    "Too many windows open, please close one before trying this operation again.";

inline bool canCreateRecipeWindow(int openCount) {
    return openCount < kMaxRecipeWindows;
}

// New numbers by the windows open now, not by windows ever made.
inline std::string untitledCaption(int openCount) {
    return "Untitled" + std::to_string(openCount + 1);
}

} // namespace larnowe
