#pragma once

#include <QString>

namespace larnowe {

struct Platform;
class TMDIChild;

// Writes the target window's five fields to path in the OVK record format.
// True only when the whole record reached the file and it was put in place;
// every failure has been shown to the user and leaves the old file whole.
bool WriteRecipe(const Platform& platform, TMDIChild* target, const QString& path);

enum class LoadOutcome {
    Loaded, // all five fields set
    // All five set, but the data ended inside a field (the file is cut short
    // or holds a byte 26): whatever followed could not be read.
    LoadedInPart,
    NotRead, // the file did not open and the user gave up; the window is untouched
    Stopped  // rejected (the window has been closed) or a read failed part-way
};

// Fills a just-created, empty recipe window from path.
LoadOutcome LoadRecipe(const Platform& platform, TMDIChild* window, const QString& path);

} // namespace larnowe
