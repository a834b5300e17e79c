#pragma once

#include <string>
#include <utility>
#include <vector>

namespace larnowe {

// Text of an input/output failure for a system error code (errno).
std::string ioErrorText(int errnoValue);

// A failed save's text. keptCopy: where the old content is, when the file was
// written in place and could not be put back; empty when the file is whole.
std::string writeErrorText(int errnoValue, const std::string& keptCopy);

// The one message of a start-up that found writes in place cut off by a kill
// or a crash: the files put back as they were (undone), and those that could
// not be, each with where its old content is kept. Paths in UTF-8.
std::string interruptedSavesText(const std::vector<std::string>& undone,
                                 const std::vector<std::pair<std::string, std::string>>& kept);

// The general error box adds a full stop when the text's last character sorts
// after ".".
std::string withFullStop(const std::string& text);

} // namespace larnowe
