// GDAL's default file system as the host installs it (gdal_setup.h): every file GDAL opens for reading
// is opened once without blocking, checked on that descriptor (a regular file of data, not a pipe, a
// device or a file of the kernel's) and read through that same descriptor, so that the file checked is
// the file read. A VRT is read only when the host checked it (vrt_check.h) and pinned it here: a file
// that became a VRT behind the host's back, or an overview or sidecar that is one, is refused.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

class VSIFilesystemHandler;

// The checked file system over GDAL's own handler `inner`, which it then owns.
VSIFilesystemHandler* CheckedFileSystem(VSIFilesystemHandler* inner);

// Files the host opened and checked: while they are pinned, GDAL reads each from the descriptor the
// host checked whenever it opens that name, instead of opening the name again.
class TPinnedFiles {
public:
    TPinnedFiles() = default;
    ~TPinnedFiles();
    TPinnedFiles(const TPinnedFiles&) = delete;
    TPinnedFiles& operator=(const TPinnedFiles&) = delete;

    // Pins the file at `path`, open as `descriptor` (which this then owns).
    void Pin(const std::string& path, int descriptor);

private:
    std::vector<std::pair<std::string, int>> FPinned;  // the name as GDAL will see it, the descriptor
    std::set<std::string> FKeys;                       // the names pinned
};

// True when `head` (the first bytes of a file) begins a VRT.
bool IsVrtHead(const std::string& head);
