// Writing a file whole or not at all: the bytes go to a temporary file beside the target, which is
// synced and then renamed over it, so a failure at any point leaves the old file as it was.
#pragma once

#include <string>
#include <string_view>

// Writes `bytes` to `path`. A symbolic link is followed and the file it names replaced; the new
// file keeps an old file's permissions, or gets those of a new file (0666 less the umask). Throws
// TFlightError naming the file and the reason: a target that exists and is no regular file, a folder
// that cannot be written, a full disk.
void WriteFileAtomically(const std::string& path, std::string_view bytes);
