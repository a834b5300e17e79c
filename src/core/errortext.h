#pragma once

#include <string>

namespace larnowe {

// Text of an input/output failure for a system error code (errno).
std::string ioErrorText(int errnoValue);

// The general error box adds a full stop when the text's last character sorts
// after ".".
std::string withFullStop(const std::string& text);

} // namespace larnowe
