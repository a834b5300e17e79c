#pragma once

namespace larnowe {

// The first byte in [p, end) that is NUL or kEndOfData, or end: one pass for
// both, as a large field would otherwise be scanned once per stop byte.
const char* findNulOrEndOfData(const char* p, const char* end);

} // namespace larnowe
