#pragma once

#include "core/bytestreams.h"
#include "core/recipefields.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The "OVK record" recipe file: the fields in file order, each followed by
// two NUL bytes, nothing before, between or after. Reading follows one rule at
// the end: the data ends at the physical end or at the first byte 26 (Ctrl-Z),
// and every read from there on yields 26 without an error.

namespace larnowe {

// The record carries no count, version or header: a reader knows the fields
// only from the table. A field added to it would make every recipe stored so
// far read as cut short, so the format must change first.
inline constexpr int kRecordFieldCount = 5;
static_assert(kRecipeFieldCount == kRecordFieldCount,
              "the OVK record holds five fields: a new one needs a new record format");
// The bounded reader takes the first field for the Date.
static_assert(fieldIndex(RecipeField::Date) == 0 && kRecipeFieldOrder.front() == RecipeField::Date);

// The longest NUL-free Date the bounded reader accepts, in bytes. The typing
// rules keep every Date the window writes within it (dateFits in
// typingrules.h).
inline constexpr std::size_t kDateMaxBytes = 48;

// The fields' bytes in file order, wherever they are held.
using FieldViews = std::array<std::string_view, kRecipeFieldCount>;
FieldViews viewsOf(const RecipeFields& fields);

// The exact file bytes of a recipe: each field followed by 0x00 0x00.
std::string encodeRecipe(const RecipeFields& fields);
// The same from fields held anywhere.
std::string encodeRecord(const FieldViews& fields);
// The same into out, reusing its storage.
void encodeRecipe(const RecipeFields& fields, std::string& out);

struct LoadResult final {
    enum Outcome {
        Loaded,   // every field is to be set (fieldsSet == kRecipeFieldCount)
        Rejected, // the Date was rejected: not an OVK record; no field is set
        ReadError // the source failed part-way; errorCode holds its errno
    };
    Outcome outcome = Rejected;
    // The text each field shows: what was read up to its first NUL. Not cut to
    // the typing limits.
    RecipeFields fields;
    // How many fields, in file order, the shell sets: all when Loaded, none when
    // Rejected, and those completed before the failure on ReadError (the field
    // being read then stays empty).
    int fieldsSet = 0;
    int errorCode = 0;
    // Loaded, but the data ended inside a field after the Date (a file cut short or a byte
    // 26 in the text). That field holds the bytes before the end, up to its
    // first NUL; the fields after it are empty. The end marker itself is never
    // part of a field.
    bool cutShort = false;
    // Bytes of the data taken as the record: through the last field's terminator, or
    // up to the end of data. Nothing after that is examined.
    std::uint64_t bytesUsed = 0;
};

// Reads a recipe. The Date goes through the bounded reader (accepted when its
// terminator is complete by step 49; a step is one character, or a NUL with
// the character after it), the others through the open reader,
// which stops at the end of data. Linear in the bytes used; the source is read
// in 64 KiB chunks.
LoadResult decodeRecipe(ByteSource& source);
// The same over bytes in memory, without copying them through a buffer.
LoadResult decodeRecipe(std::string_view bytes);
// Both into an existing result, reusing the storage of its fields: filling a
// fresh 64 MiB string costs more in page faults than the whole scan.
void decodeRecipe(ByteSource& source, LoadResult& into);
void decodeRecipe(std::string_view bytes, LoadResult& into);

} // namespace larnowe
