// Files being made that an interrupted run must not leave behind. Their names are kept where a signal
// handler can remove them: fixed slots, no allocation and no lock, so that removing them is safe in a
// handler that then ends the process.
#pragma once

#include <string>

class TPendingFile {
public:
    TPendingFile() = default;
    ~TPendingFile() { Release(); }
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    // Keeps `name` in the folder open as `folderFd` on the list (in place of what was kept before). A
    // name that does not fit, or a full list, is not kept: the file then outlives an interruption.
    void Hold(int folderFd, const std::string& name);
    // The file is in place or gone: no longer to be removed.
    void Release();

private:
    int FSlot = -1;
};

// Removes every file on the list. Async-signal-safe.
void RemovePendingFiles();
