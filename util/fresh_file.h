// New files made beside their target and renamed over it once whole. The temporary, a hidden
// ".NAME.PID-N-RAND" in the target's folder, is created exclusively, so it is never a link, a pipe or a
// file someone put there; and it is renamed only while its name still holds the file written.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

class TPendingFile;

struct TFreshFile {
    int Fd = -1;       // open for writing, and for reading when asked
    std::string Name;  // the temporary's name in its folder
    dev_t Device = 0;
    ino_t Inode = 0;
};

// Creates the temporary for `target`, a name in the folder open as `folderFd`, with `mode` (less the
// umask). `pending`, when given, holds the temporary's name from before it exists, so that an
// interruption never leaves it behind. On failure Fd is -1 and errno says why.
TFreshFile CreateFreshFile(int folderFd, const std::string& target, mode_t mode, bool readable = false,
                           TPendingFile* pending = nullptr);

// Whether the temporary's name in its folder still holds the file made.
bool FreshFileIntact(int folderFd, const TFreshFile& file);

// Renames the temporary over `target` in the same folder. The reason when it cannot, also when the
// temporary's name no longer holds the file made.
std::optional<std::string> RenameFreshFile(int folderFd, const TFreshFile& file, const std::string& target);

// Removes the temporary, when its name still holds the file made.
void RemoveFreshFile(int folderFd, const TFreshFile& file);

// Locks the temporary for as long as its descriptor (or a copy of it, in a child) is open, so that
// RemoveAbandonedFreshFiles leaves it alone; false, with errno, when it cannot, or when its name no
// longer holds the file made.
bool HoldFreshFile(int folderFd, const TFreshFile& file);

// Removes the temporaries of `target` in the folder open as `folderFd` that no process holds any
// more (HoldFreshFile): those of runs that were killed.
void RemoveAbandonedFreshFiles(int folderFd, const std::string& target);

// Renames `from` (in the folder open as `fromFd`) to `to` (in `toFd`) only when nothing is at `to`:
// 0, or -1 with errno (EEXIST when something is). On a file system that cannot rename so in one
// step, the absence is checked just before a plain rename.
int RenameWithoutReplacing(int fromFd, const std::string& from, int toFd, const std::string& to);
