#pragma once

namespace larnowe {

// Byte 26 (Ctrl-Z) ends the readable data of every file the program reads, as
// the physical end does: from there on every read yields it, without an error.
inline constexpr char kEndOfData = '\x1A';

} // namespace larnowe
