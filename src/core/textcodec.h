#pragma once

#include "core/recipefields.h"
#include "core/utf8.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Recipe fields hold bytes. A recipe whose fields are all strict UTF-8 is
// shown as UTF-8; any other is 8-bit text from older systems and is shown as
// Windows-1252, then written back in the same encoding, so opening and saving
// without edits gives the file back byte for byte. Display text is UTF-8.

namespace larnowe {

enum class TextEncoding { Utf8, Windows1252 };

// Whether Windows-1252 has a byte for the code point. Its five unassigned
// bytes stand for the C1 code points of the same value (see decodeForDisplay).
bool inCp1252(char32_t codePoint);

// Whether Windows-1252 holds every character of UTF-8 text; false for text
// that is not well-formed UTF-8.
bool holdsInCp1252(std::string_view utf8);

// Bytes in enc to UTF-8 display text. Windows-1252 maps all 256 bytes: its five
// unassigned bytes 0x81 0x8D 0x8F 0x90 0x9D become the C1 code points of the
// same value, so every byte comes back on encoding. Utf8 returns the bytes as
// they are (choose the encoding with chooseEncoding first).
std::string decodeForDisplay(std::string_view bytes, TextEncoding enc);

// UTF-8 display text to bytes in enc. Windows-1252: nullopt when it cannot
// hold a character (or the text is not well-formed UTF-8). Utf8: the text as
// it is.
std::optional<std::string> encodeFromDisplay(std::string_view utf8, TextEncoding enc);
// The same for Windows-1252, appended to out: false at the first character it
// cannot hold, out then holding the bytes before it.
bool appendCp1252(std::string_view utf8, std::string& out);

// Utf8 when every field is strict UTF-8, else Windows1252 for the whole
// recipe.
TextEncoding chooseEncoding(const RecipeFields& raw);

// Bytes the text takes in enc; for text enc cannot hold, its UTF-8 size, as
// that is how the recipe will be written.
std::size_t encodedSize(std::string_view utf8, TextEncoding enc);

} // namespace larnowe
