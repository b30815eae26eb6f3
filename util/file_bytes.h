// Whole files read and replaced the way a user's scripts need it: regular files only (checked on the
// opened descriptor, so a pipe or a device never blocks or floods a reader), a size limit, and a
// replacement that either lands whole and synced to disk or leaves the old file exactly as it was.
// Failures come back with the system's reason ("Permission denied", "No space left on device", ...).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Far above any real script (721 frames are some 70 kB).
inline constexpr size_t ScriptSizeLimit = size_t{256} << 20;

struct TFileRead {
    enum TStatus { Read, Missing, Failed } Status = Failed;
    std::string Bytes;   // the whole file when Read
    std::string Reason;  // why not, when Missing or Failed
};

// Reads the regular file at path, of at most limit bytes.
TFileRead ReadRegularFile(const std::string& path, size_t limit);

// Replaces the file at path (or the file a symbolic link there names) with bytes: a temporary file
// beside it is written, given the old file's mode and owner, synced and renamed over it, then the
// folder is synced. The target must be a regular file of at most limit bytes, or not exist yet. A
// write beyond the process's file-size limit fails instead of ending the process. Returns the reason
// of a failure; the old file is then untouched, except when only the final sync of the folder failed.
std::optional<std::string> ReplaceFile(const std::string& path, std::string_view bytes, size_t limit);

// Which file of a pair could not be replaced, and why.
struct TPairFailure {
    std::string Path;
    std::string Reason;
};

// Replaces `path` as ReplaceFile does (no size limit) and `companion` with it: a name the user never
// gave, so a link or anything else planted there is replaced, never followed (a folder is refused).
// Both are written and synced under temporary names first; then, under a lock on the companion's
// folder that keeps another writer of the pair waiting, `beforeRenames` is called (it may throw, to
// stop with nothing changed), the old files are renamed aside, the new ones put in place and the old
// ones removed. A step that fails puts the old ones back. The file that failed and why.
std::optional<TPairFailure> ReplaceFilePair(const std::string& path, std::string_view bytes,
                                            const std::string& companion, std::string_view companionBytes,
                                            const std::function<void()>& beforeRenames);

// Tests make a step of ReplaceFile (and ReplaceFilePair) fail: the hook gets "write", "sync", "rename"
// or "sync folder" and
// returns the errno to fail it with, or 0. The product never sets it; an empty function removes it.
void SetFileStepFailHook(std::function<int(std::string_view step)> hook);
