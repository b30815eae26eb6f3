#include "util/file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "util/folder_names.h"
#include "util/fresh_file.h"
#include "util/pending_files.h"

namespace {

std::function<int(std::string_view)>& StepFailHook()
{
    static std::function<int(std::string_view)> hook;
    return hook;
}

// The errno a test wants step to fail with, or 0.
int StepFailure(std::string_view step)
{
    const auto& hook = StepFailHook();
    return hook ? hook(step) : 0;
}

std::string SystemReason(int error)
{
    return std::strerror(error);
}

std::string LimitText(size_t limit)
{
    if (limit % (size_t{1} << 20) == 0) return std::to_string(limit >> 20) + " MiB";
    return std::to_string(limit) + " bytes";
}

std::string TooLarge(size_t limit)
{
    return "Larger than " + LimitText(limit) + ", the limit for a script";
}

// Closes a descriptor when it goes out of scope.
class TDescriptor {
public:
    explicit TDescriptor(int fd = -1) : FFd(fd) {}
    ~TDescriptor() { Reset(); }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return FFd; }
    void Reset(int fd = -1)
    {
        if (FFd >= 0) ::close(FFd);
        FFd = fd;
    }
    // Closes now; the result of close, which on some file systems is the first to report a failed write.
    int Close()
    {
        const int fd = FFd;
        FFd = -1;
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int FFd;
};

// Opens an existing path for reading without blocking on a pipe or a device and without making a
// terminal the process's own.
int OpenForInspection(const std::string& path)
{
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Why the opened file is no script: not regular, or above the limit. Empty when it is fine.
std::optional<std::string> RefusedFile(const struct stat& info, size_t limit)
{
    if (S_ISDIR(info.st_mode)) return SystemReason(EISDIR);
    if (!S_ISREG(info.st_mode)) return std::string("Not a regular file (a pipe, a device or a socket)");
    if (static_cast<unsigned long long>(info.st_size) > limit) return TooLarge(limit);
    return std::nullopt;
}

// SIGXFSZ ignored while it lives, so that a write beyond the file-size limit fails with EFBIG
// instead of ending the process; the host's own disposition comes back afterwards.
class TFileSizeSignalIgnored {
public:
    TFileSizeSignalIgnored()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        FSaved = ::sigaction(SIGXFSZ, &ignore, &FPrevious) == 0;
    }
    ~TFileSizeSignalIgnored()
    {
        if (FSaved) ::sigaction(SIGXFSZ, &FPrevious, nullptr);
    }
    TFileSizeSignalIgnored(const TFileSizeSignalIgnored&) = delete;
    TFileSizeSignalIgnored& operator=(const TFileSizeSignalIgnored&) = delete;

private:
    struct sigaction FPrevious {};
    bool FSaved = false;
};

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a save writes: the target of a symbolic link at path (which stays a link), else path.
std::string SaveTarget(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;  // a dangling link is replaced itself
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

void SetFileStepFailHook(std::function<int(std::string_view step)> hook)
{
    StepFailHook() = std::move(hook);
}

TFileRead ReadRegularFile(const std::string& path, size_t limit)
{
    TFileRead result;
    TDescriptor fd(OpenForInspection(path));
    if (fd.Get() < 0) {
        result.Status = errno == ENOENT ? TFileRead::Missing : TFileRead::Failed;
        result.Reason = SystemReason(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        result.Reason = SystemReason(errno);
        return result;
    }
    if (auto refused = RefusedFile(info, limit)) {
        result.Reason = std::move(*refused);
        return result;
    }

    // Read to the end, whatever the size said: the file may grow or shrink meanwhile.
    std::string bytes(static_cast<size_t>(info.st_size) + 1, '\0');
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (bytes.size() > limit) {
                result.Reason = TooLarge(limit);
                return result;
            }
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        const ssize_t got = ::read(fd.Get(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            result.Reason = SystemReason(errno);
            return result;
        }
        if (got == 0) break;
        used += static_cast<size_t>(got);
    }
    if (used > limit) {
        result.Reason = TooLarge(limit);
        return result;
    }
    bytes.resize(used);
    result.Status = TFileRead::Read;
    result.Bytes = std::move(bytes);
    return result;
}

namespace {

// A new file written and synced under a temporary name beside its target, not yet renamed over it.
// Its temporary goes when it is dropped, unless it was put in place.
struct TPrepared {
    TDescriptor Folder;
    TFreshFile Temporary;
    std::string Target;  // the path replaced
    std::string Name;    // the target's name in Folder
    TPendingFile Pending;
    TDescriptor Held;  // a copy of the temporary's descriptor, keeping it locked until it is dropped
    bool Placed = false;
    ~TPrepared()
    {
        if (!Placed && Folder.Get() >= 0) RemoveFreshFile(Folder.Get(), Temporary);
    }
};

// Writes `bytes` beside `path` (followed when it is a link and `followLink`; else a link there is
// itself replaced): the old file must be a regular file of at most limit bytes the user may write, or
// missing; its mode and owner go to the new one. The reason of a failure.
std::optional<std::string> Prepare(TPrepared& file, const std::string& path, std::string_view bytes, size_t limit,
                                   bool followLink)
{
    file.Target = followLink ? SaveTarget(path) : path;
    file.Name = NameOf(file.Target);
    const std::string& target = file.Target;

    // The old file, inspected on its descriptor: its mode and owner go to the new one.
    bool exists = false;
    struct stat old {};
    if (!followLink) {
        if (::lstat(target.c_str(), &old) == 0 && S_ISDIR(old.st_mode)) return SystemReason(EISDIR);
    } else {
        TDescriptor fd(OpenForInspection(target));
        if (fd.Get() >= 0) {
            if (::fstat(fd.Get(), &old) != 0) return SystemReason(errno);
            if (auto refused = RefusedFile(old, limit)) return refused;
            // A file the user may not write stays as it is, though the folder would allow a rename.
            if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return SystemReason(errno);
            exists = true;
        } else if (errno != ENOENT) {
            return SystemReason(errno);
        }
    }

    file.Folder.Reset(::open(FolderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (file.Folder.Get() < 0) return SystemReason(errno);
    // An interrupted save leaves no temporary behind: a signal handler removes it. A killed one
    // cannot, so each save clears the temporaries of its target that no living save holds.
    RemoveAbandonedFreshFiles(file.Folder.Get(), file.Name);
    file.Temporary =
        CreateFreshFile(file.Folder.Get(), file.Name, exists ? (old.st_mode & 0777) : 0666, false, &file.Pending);
    TDescriptor fd(file.Temporary.Fd);
    file.Temporary.Fd = -1;
    if (fd.Get() < 0) return SystemReason(errno);
    if (!HoldFreshFile(file.Folder.Get(),
                       TFreshFile{fd.Get(), file.Temporary.Name, file.Temporary.Device, file.Temporary.Inode}))
        return SystemReason(errno);
    file.Held.Reset(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (file.Held.Get() < 0) return SystemReason(errno);

    if (exists) {
        // Saving as another user (root, say) keeps the file theirs; where that is not allowed, the
        // group if it can, and otherwise the file becomes the saver's as with any editor.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd.Get(), old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd.Get(), static_cast<uid_t>(-1), old.st_gid);
        if (::fchmod(fd.Get(), old.st_mode & 0777) != 0) return SystemReason(errno) + " (setting the file's mode)";
    }
    if (const int error = StepFailure("write")) return SystemReason(error);
    if (!WriteAll(fd.Get(), bytes)) return SystemReason(errno);
    // The new file must be on the disk before it takes the old one's place.
    int error = StepFailure("sync");
    if (error == 0 && ::fdatasync(fd.Get()) != 0) error = errno;
    if (error != 0) return SystemReason(error) + " (syncing the file to disk)";
    if (fd.Close() != 0) return SystemReason(errno);
    return std::nullopt;
}

// The folder of `target` synced, so that its renames survive a power loss. A folder that cannot be
// synced (EINVAL) keeps them all the same.
std::optional<std::string> SyncFolderOf(const std::string& target)
{
    int error = StepFailure("sync folder");
    if (error == 0) {
        TDescriptor synced(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (synced.Get() < 0 || ::fsync(synced.Get()) != 0) error = errno;
    }
    if (error != 0 && error != EINVAL)
        return SystemReason(error) + " (syncing the folder: the file is saved but may not survive a power loss)";
    return std::nullopt;
}

std::string AsideStem(const std::string& name)
{
    return "." + name.substr(0, 100) + ".";
}

// Keeps the old file at the prepared target aside, under a hidden name of its own ".NAME.PID-was-N":
// a second link to it, so that the target's name holds the old file until the new one replaces it (a
// rename aside where the file system has no links). The name, or empty when there was none. Throws
// the errno when it cannot.
std::string MoveAside(const TPrepared& file)
{
    struct stat info {};
    if (::fstatat(file.Folder.Get(), file.Name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return {};
    bool link = true;
    for (int attempt = 0;; ++attempt) {
        const std::string aside = AsideStem(file.Name) + std::to_string(::getpid()) + "-was-" + std::to_string(attempt);
        if (link && ::linkat(file.Folder.Get(), file.Name.c_str(), file.Folder.Get(), aside.c_str(), 0) == 0)
            return aside;
        if (link && errno != EEXIST) {
            link = false;
            if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
                throw std::system_error(errno, std::generic_category());
        }
        if (!link && RenameWithoutReplacing(file.Folder.Get(), file.Name, file.Folder.Get(), aside) == 0) return aside;
        if (errno != EEXIST || attempt > 100) throw std::system_error(errno, std::generic_category());
    }
}

// Puts an old file kept aside back under its name when the name is empty (a rename aside), or drops
// it when the name still holds a file.
void RestoreAside(int folderFd, const std::string& aside, const std::string& name)
{
    if (RenameWithoutReplacing(folderFd, aside, folderFd, name) != 0 && errno == EEXIST)
        ::unlinkat(folderFd, aside.c_str(), 0);
}

// The old files of `name` that a killed writer of a pair kept aside: called under the pair's lock,
// when no living writer has any.
void RestoreAbandonedAsides(int folderFd, const std::string& name)
{
    const std::string stem = AsideStem(name);
    std::vector<std::string> asides;
    for (const std::string& entryName : NamesIn(folderFd)) {
        if (entryName.compare(0, stem.size(), stem) != 0) continue;
        const size_t was = entryName.find("-was-", stem.size());
        const auto digits = [&](size_t begin, size_t end) {
            return begin < end && std::all_of(entryName.begin() + long(begin), entryName.begin() + long(end),
                                              [](char c) { return c >= '0' && c <= '9'; });
        };
        if (was != std::string::npos && digits(stem.size(), was) && digits(was + 5, entryName.size()))
            asides.push_back(entryName);
    }
    for (const std::string& aside : asides) RestoreAside(folderFd, aside, name);
}

}  // namespace

std::optional<std::string> ReplaceFile(const std::string& path, std::string_view bytes, size_t limit)
{
    const TFileSizeSignalIgnored fileSizeSignal;
    TPrepared file;
    if (const auto failure = Prepare(file, path, bytes, limit, true)) return failure;
    if (const int error = StepFailure("rename")) return SystemReason(error) + " (replacing the old file)";
    if (const auto refused = RenameFreshFile(file.Folder.Get(), file.Temporary, file.Name))
        return *refused + " (replacing the old file)";
    file.Placed = true;
    file.Pending.Release();
    return SyncFolderOf(file.Target);
}

std::optional<TPairFailure> ReplaceFilePair(const std::string& path, std::string_view bytes,
                                            const std::string& companion, std::string_view companionBytes,
                                            const std::function<void()>& beforeRenames)
{
    const TFileSizeSignalIgnored fileSizeSignal;
    TPrepared main, second;
    if (const auto failure = Prepare(main, path, bytes, std::numeric_limits<size_t>::max(), true))
        return TPairFailure{path, *failure};
    if (const auto failure = Prepare(second, companion, companionBytes, std::numeric_limits<size_t>::max(), false))
        return TPairFailure{companion, *failure};

    // One writer of the pair at a time: another waits here, so the pair in place is always one run's.
    TDescriptor lock(::open(FolderOf(companion).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lock.Get() >= 0)
        while (::flock(lock.Get(), LOCK_EX) != 0 && errno == EINTR) {}
    RestoreAbandonedAsides(main.Folder.Get(), main.Name);
    RestoreAbandonedAsides(second.Folder.Get(), second.Name);
    beforeRenames();

    std::string mainAside, secondAside;
    bool mainPlaced = false;
    const auto undo = [&] {
        if (mainPlaced) {
            if (!mainAside.empty())
                ::renameat(main.Folder.Get(), mainAside.c_str(), main.Folder.Get(), main.Name.c_str());
            else
                ::unlinkat(main.Folder.Get(), main.Name.c_str(), 0);
        } else if (!mainAside.empty()) {
            RestoreAside(main.Folder.Get(), mainAside, main.Name);
        }
        if (!secondAside.empty()) RestoreAside(second.Folder.Get(), secondAside, second.Name);
    };
    const auto place = [](TPrepared& file) {
        if (const int error = StepFailure("rename")) return SystemReason(error);
        if (const auto refused = RenameFreshFile(file.Folder.Get(), file.Temporary, file.Name)) return *refused;
        file.Placed = true;
        file.Pending.Release();
        return std::string();
    };
    const std::string* moving = &companion;
    try {
        secondAside = MoveAside(second);
        moving = &path;
        mainAside = MoveAside(main);
    } catch (const std::system_error& error) {
        undo();
        return TPairFailure{*moving, SystemReason(error.code().value()) + " (replacing the old file)"};
    }
    if (const std::string refused = place(main); !refused.empty()) {
        undo();
        return TPairFailure{path, refused + " (replacing the old file)"};
    }
    mainPlaced = true;
    if (const std::string refused = place(second); !refused.empty()) {
        undo();
        return TPairFailure{companion, refused + " (replacing the old file)"};
    }
    if (!mainAside.empty()) ::unlinkat(main.Folder.Get(), mainAside.c_str(), 0);
    if (!secondAside.empty()) ::unlinkat(second.Folder.Get(), secondAside.c_str(), 0);
    if (const auto failure = SyncFolderOf(main.Target)) return TPairFailure{path, *failure};
    if (const auto failure = SyncFolderOf(second.Target)) return TPairFailure{companion, *failure};
    return std::nullopt;
}
