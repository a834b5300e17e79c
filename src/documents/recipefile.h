#pragma once

#include "core/textcodec.h"

#include <QString>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace larnowe {

struct Platform;
class TMDIChild;

// What a save of the window would write, taken on the user-interface thread
// (cheap: the texts are shared copies) and encoded on any thread.
struct RecipeSnapshot final {
    std::array<QString, kRecipeFieldCount> text;
    // A field's bytes on disk while its text is still what they showed.
    std::array<std::optional<std::string>, kRecipeFieldCount> unchanged;
    TextEncoding encoding = TextEncoding::Utf8;
};
RecipeSnapshot snapshotRecipe(const TMDIChild& window);
// Takes one field (0..4, file order) again; the others stay as they were.
void snapshotField(const TMDIChild& window, int index, RecipeSnapshot& into);
// The record's bytes, exactly as WriteRecipe would write them.
EncodedRecipe encodeRecipeSnapshot(const RecipeSnapshot& snapshot);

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
// Fills a just-created, empty recipe window from a record in memory as
// LoadRecipe fills it from a file. False, and the window untouched, when the
// record does not load.
bool LoadRecipeBytes(TMDIChild* window, std::string_view record);

} // namespace larnowe
