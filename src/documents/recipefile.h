#pragma once

#include "core/ovkrecord.h"
#include "core/textcodec.h"
#include "documents/childwin.h"

#include <QString>
#include <array>
#include <string>
#include <string_view>

namespace larnowe {

class MessageBoxes;
struct InterruptedSaves;
struct Platform;

// What a save of the window would write, taken on the user-interface thread
// and encoded on any thread. Cheap while fields are unchanged: their bytes are
// shared with the window, and their text is not read at all.
struct RecipeSnapshot final {
    std::array<TMDIChild::Content, kRecipeFieldCount> fields;
    // The encoding the unchanged fields' bytes are in: the window's.
    TextEncoding encoding = TextEncoding::Utf8;
    // The one the recipe is written in: the window's own while Windows-1252
    // holds every changed field.
    TextEncoding writeEncoding = TextEncoding::Utf8;
};
RecipeSnapshot snapshotRecipe(const TMDIChild& window);
// Takes one field (0..4, file order) again; the others stay as they were.
void snapshotField(const TMDIChild& window, int index, RecipeSnapshot& into);

// The record a snapshot stands for, each field's bytes held once: those of an
// unchanged field are the window's own.
struct SnapshotRecord final {
    std::array<TMDIChild::FieldBytes, kRecipeFieldCount> fields;
    // The length of the text each field's bytes show, for the window to
    // remember with them.
    std::array<qsizetype, kRecipeFieldCount> shownLength{};
    TextEncoding encoding = TextEncoding::Utf8;
    bool switchedToUtf8 = false;

    FieldViews views() const;
};
// Takes the snapshot by value so that each text goes once it is encoded.
SnapshotRecord encodeSnapshot(RecipeSnapshot snapshot);
// The record's bytes, exactly as WriteRecipe would write them, as copies.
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

// Tells in one message box what the start-up's repair of interrupted writes
// in place did (FileSystem::repairInterruptedSaves); nothing when it found none.
void ReportInterruptedSaves(MessageBoxes& messages, const InterruptedSaves& saves);

} // namespace larnowe
