// Replacing a file so that it is never lost: the new bytes go to a
// temporary file in the same folder, are flushed to the disk, and only then
// take the file's name in one rename. A save that fails or is interrupted
// leaves the previous file as it was and no partial file behind.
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

// Writes bytes to path as described above. A path that names a symbolic
// link replaces the link's target. A new file gets the usual permissions
// (0666 less the umask); a replaced file keeps its own.
int writeFileAtomically(const std::string& path, std::string_view bytes, WriteFunction write = nullptr);

} // namespace config
