#include "util/file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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

std::optional<std::string> ReplaceFile(const std::string& path, std::string_view bytes, size_t limit)
{
    const TFileSizeSignalIgnored fileSizeSignal;
    const std::string target = SaveTarget(path);

    // The old file, inspected on its descriptor: its mode and owner go to the new one.
    bool exists = false;
    struct stat old {};
    {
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

    TDescriptor folder(::open(FolderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) return SystemReason(errno);
    // An interrupted save leaves no temporary behind: a signal handler removes it.
    TPendingFile pending;
    TFreshFile temporary =
        CreateFreshFile(folder.Get(), NameOf(target), exists ? (old.st_mode & 0777) : 0666, false, &pending);
    TDescriptor fd(temporary.Fd);
    if (fd.Get() < 0) return SystemReason(errno);
    const auto fail = [&](int error, const char* during) -> std::optional<std::string> {
        fd.Reset();
        RemoveFreshFile(folder.Get(), temporary);
        return SystemReason(error) + during;
    };

    if (exists) {
        // Saving as another user (root, say) keeps the file theirs; where that is not allowed, the
        // group if it can, and otherwise the file becomes the saver's as with any editor.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd.Get(), old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd.Get(), static_cast<uid_t>(-1), old.st_gid);
        if (::fchmod(fd.Get(), old.st_mode & 0777) != 0) return fail(errno, " (setting the file's mode)");
    }
    if (const int error = StepFailure("write")) return fail(error, "");
    if (!WriteAll(fd.Get(), bytes)) return fail(errno, "");
    // The new file must be on the disk before it takes the old one's place.
    int error = StepFailure("sync");
    if (error == 0 && ::fdatasync(fd.Get()) != 0) error = errno;
    if (error != 0) return fail(error, " (syncing the file to disk)");
    if (fd.Close() != 0) return fail(errno, "");
    error = StepFailure("rename");
    if (error != 0) return fail(error, " (replacing the old file)");
    if (const auto refused = RenameFreshFile(folder.Get(), temporary, NameOf(target))) {
        RemoveFreshFile(folder.Get(), temporary);
        return *refused + " (replacing the old file)";
    }
    pending.Release();

    // The rename itself on the disk. A folder that cannot be synced (EINVAL) keeps it all the same.
    error = StepFailure("sync folder");
    if (error == 0) {
        TDescriptor synced(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (synced.Get() < 0 || ::fsync(synced.Get()) != 0) error = errno;
    }
    if (error != 0 && error != EINVAL)
        return SystemReason(error) + " (syncing the folder: the file is saved but may not survive a power loss)";
    return std::nullopt;
}
