#pragma once

#include "core/ovkrecord.h"
#include "core/saverecord.h"
#include "core/textcodec.h"
#include "documents/recipedocument.h"
#include "platform/files.h"

#include <QString>
#include <array>
#include <memory>
#include <string>

namespace larnowe {

class MessageBoxes;

// What a save of the recipe would write, taken on the user-interface thread
// and encoded on any thread. Cheap while fields are unchanged: their bytes are
// shared with the document, and their text is not read at all.
struct RecipeSnapshot final {
    std::array<RecipeDocument::Content, kRecipeFieldCount> fields;
    // The encoding the unchanged fields' bytes are in: the document's.
    TextEncoding encoding = TextEncoding::Utf8;
    // The one the recipe is written in: the document's own while Windows-1252
    // holds every changed field.
    TextEncoding writeEncoding = TextEncoding::Utf8;
};
RecipeSnapshot snapshotRecipe(const RecipeDocument& recipe);

// The record a snapshot stands for, each field's bytes held once: those of an
// unchanged field are the document's own.
struct SnapshotRecord final : SavedRecord {
    // The length of the text each field's bytes show, for the document to
    // remember with them.
    std::array<qsizetype, kRecipeFieldCount> shownLength{};
};
// Takes the snapshot by value so that each text goes once it is encoded.
SnapshotRecord encodeSnapshot(RecipeSnapshot snapshot);

// Writes the recipe's fields to path in the OVK record format. Written only
// when the whole record reached the file and it was put in place; a failure
// leaves the old file whole unless the outcome names a kept copy, and is
// for the caller to tell.
WriteOutcome writeRecipe(FileSystem& files, RecipeDocument& recipe, const QString& path);

// What loading a recipe came to, for the caller to tell.
struct [[nodiscard]] LoadOutcome final {
    enum Kind {
        Loaded, // every field set
        // Every field set, but the data ended inside a field (the file is cut
        // short or holds a byte 26): whatever followed could not be read.
        LoadedInPart,
        NotRead,  // the file did not open and the user gave up; the recipe is untouched
        Rejected, // not a recipe file; the recipe is untouched
        Stopped   // a read failed part-way: the fields before it are set
    };
    Kind kind = Loaded;
    int error = 0; // Stopped: the errno value the read failed with
};
// What a read of the file comes to, once the fields it read are set.
LoadOutcome loadOutcome(const LoadResult& read);

// Fills a just-created, empty recipe from a file opened for it, closing the
// file before the fields are set.
LoadOutcome loadRecipe(RecipeDocument& recipe, std::unique_ptr<ReadableFile> file);

// Decoding and laying out a large recipe frees far more than it keeps: once
// it is in, the freed heap goes back to the system (glibc only) instead of
// being held for the whole run.
void releaseFreedHeap();

// Tells in one message box what the start-up's repair of interrupted writes
// in place did (FileSystem::repairInterruptedSaves); nothing when it found none.
void reportInterruptedSaves(MessageBoxes& messages, const InterruptedSaves& saves);

} // namespace larnowe
