#pragma once

#include "platform/fileio.h"
#include "platform/files.h"
#include "platform/uniquefd.h"

#include <memory>
#include <string>

namespace larnowe {

// A folder that takes no new files, a file with other names (hard links),
// or one whose owner, mode, ACL or attributes a new file cannot take: the
// only way is to write the file in place. A copy of the old content
// is put in the state folder first, so a crash or a failure that cannot be
// undone still leaves it somewhere; a failed or abandoned write puts the old
// content back, and once the file is whole again (old or new) the copy goes.
// A kill mid-write is undone at the next start (repairInterruptedSaves).
// lock: held on the file until the writer is gone.
Result<std::unique_ptr<WritableFile>> openInPlace(const FileSyscalls& sys,
                                                  const std::string& target, UniqueFd lock);

// Once a file is whole again, its copies from writes that ended without
// putting it right (kept, or left by a kill) are of no more use.
void removeStaleCopies(const std::string& target);

// A note whose run has ended means a write in place did not finish. The
// file is left alone where it already holds what the write was writing, or
// what it held before; else it gets the copy's bytes back. What cannot be
// put back keeps its copy, marked so nothing touches it again.
InterruptedSaves repairInterruptedSaves(const FileSyscalls& sys);

} // namespace larnowe
