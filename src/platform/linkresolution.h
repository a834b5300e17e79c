#pragma once

#include "platform/result.h"

#include <string>

namespace larnowe {

// The path with every link in it followed as the kernel follows them, each
// under the kernel's protected-symlinks rule (core/filerules.h): the program
// follows links itself, so the kernel's own check never sees them. The result
// is absolute and holds no link, "." or ".."; its last part need not exist.
// Fails with EACCES for a link the rule refuses, ELOOP, ENOENT...
Result<std::string> finalTarget(const std::string& path);

} // namespace larnowe
