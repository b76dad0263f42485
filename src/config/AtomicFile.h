// Replacing a file so that it is never lost: the new bytes go to a
// temporary file in the same folder, are flushed to the disk, and only then
// take the file's name in one rename. A save that fails or is interrupted
// leaves the previous file as it was and no partial file behind, except a
// process killed between flushing and renaming: its complete temporary file
// stays, and the next save into that folder removes it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace config {

// Result codes of a save; 14 and 15 are those of the XML writer's messages.
enum SaveResult : int {
    SaveOk = 0,
    SaveCannotOpen = 14,  // the temporary file could not be created
    SaveCannotWrite = 15, // writing, flushing or renaming failed
};
// The message of a result code ("" for SaveOk).
const char* saveResultText(int code);

// The function that writes to the temporary file: ::write, replaced by
// tests to fail or to stop the process part way.
using WriteFunction = ssize_t (*)(int fd, const void* data, std::size_t size);

// Called between flushing the temporary file and renaming it (tests stop
// the process there).
using StepFunction = void (*)();

// Writes bytes to path as described above. A path that names a symbolic
// link replaces the link's target. A new file gets the usual permissions
// (0666 less the umask); a replaced file keeps its own. Before it writes,
// it removes the temporary files that saves of this program on this
// machine left in the folder when their process died.
int writeFileAtomically(const std::string& path, std::string_view bytes, WriteFunction write = nullptr,
                        StepFunction beforeRename = nullptr);

// The hidden temporary name of a save of the file `base` (no folder) by the
// process pid on this machine: ".<base>.tarvo-save-<pid>-<counter>@<host>".
std::string temporaryFileName(const std::string& base, long pid, unsigned counter);
// The process that made a temporary file of that form on this machine, or
// -1 for every other name (another program's, another machine's).
long temporaryFileOwner(std::string_view name);
// Removes from the folder the temporary files of this program whose
// process is gone: regular files of the current user only.
void removeDeadLeftovers(const std::string& dir);

} // namespace config
