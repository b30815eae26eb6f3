#include "host/dem/input_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "host/kit/host_error.h"

namespace {

const char* const SpecialFile = "not a regular file (a pipe, a device or a socket)";

// The kernel's own file systems: their files read as regular but are the kernel's state.
bool IsKernelFileSystem(int fd)
{
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0) return false;
    switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC: return true;
    default: return false;
    }
}

// An open descriptor, closed when it goes unless released.
class TOpened {
public:
    explicit TOpened(const std::string& path)
    {
        do FFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        while (FFd < 0 && errno == EINTR);
        FError = FFd < 0 ? errno : 0;
    }
    ~TOpened()
    {
        if (FFd >= 0) ::close(FFd);
    }
    TOpened(const TOpened&) = delete;
    TOpened& operator=(const TOpened&) = delete;
    int Fd() const { return FFd; }
    int Error() const { return FError; }
    int Release()
    {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }

private:
    int FFd = -1;
    int FError = 0;
};

// What the opened file (or the failed open) is.
TInputCheck Inspect(const TOpened& file)
{
    const auto refused = [](TInputCheck::TKind kind, std::string reason) { return TInputCheck{kind, reason, 0}; };
    if (file.Fd() < 0) {
        if (file.Error() == ENOENT) return refused(TInputCheck::Missing, "no such file");
        if (file.Error() == ENXIO) return refused(TInputCheck::Special, SpecialFile);
        return refused(TInputCheck::Unreadable,
                       "cannot read the file (" + std::string(std::strerror(file.Error())) + ")");
    }
    struct stat info {};
    if (::fstat(file.Fd(), &info) != 0)
        return refused(TInputCheck::Unreadable, "cannot read the file (" + std::string(std::strerror(errno)) + ")");
    if (S_ISDIR(info.st_mode)) return refused(TInputCheck::Directory, "is a directory, not a raster file");
    if (!S_ISREG(info.st_mode)) return refused(TInputCheck::Special, SpecialFile);
    if (IsKernelFileSystem(file.Fd()))
        return refused(TInputCheck::Kernel, "a file of the kernel's /proc or /sys, not a file of data");
    return TInputCheck{TInputCheck::Regular, "", info.st_size};
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Sidecars that hold text, which GDAL reads whole: georeferences, headers, metadata. World files end
// in a 'w' after two or three letters (.tfw, .tifw, .jgw, .wld).
bool IsTextSidecar(const std::string& lowerName)
{
    for (const char* end : {".xml", ".prj", ".wld", ".hdr", ".txt", ".rpb", ".imd", ".aux"})
        if (EndsWith(lowerName, end)) return true;
    const size_t dot = lowerName.rfind('.');
    const size_t extension = dot == std::string::npos ? 0 : lowerName.size() - dot - 1;
    return (extension == 3 || extension == 4) && lowerName.back() == 'w';
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> entries;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return entries;
    while (const dirent* entry = ::readdir(listing)) entries.emplace_back(entry->d_name);
    ::closedir(listing);
    return entries;
}

}  // namespace

TInputCheck InspectInputFile(const std::string& path)
{
    return Inspect(TOpened(path));
}

TInputFile::TInputFile(const std::string& path)
{
    TOpened file(path);
    const TInputCheck check = Inspect(file);
    if (check.Kind != TInputCheck::Regular) throw THostError(path + ": " + check.Reason);
    FSize = check.Size;
    // Reads block again from here on, as on any regular file.
    ::fcntl(file.Fd(), F_SETFL, ::fcntl(file.Fd(), F_GETFL) & ~O_NONBLOCK);
    FStream = ::fdopen(file.Fd(), "rb");
    if (FStream == nullptr) throw THostError(path + ": cannot read the file (" + std::strerror(errno) + ")");
    file.Release();
}

TInputFile::~TInputFile()
{
    if (FStream != nullptr) std::fclose(FStream);
}

std::optional<std::string> ReadSidecar(const std::string& path, size_t limit, const std::string& what)
{
    TOpened file(path);
    const TInputCheck check = Inspect(file);
    if (check.Kind == TInputCheck::Missing) return std::nullopt;
    if (check.Kind != TInputCheck::Regular) throw THostError(path + ": " + check.Reason);
    const int64_t size = check.Size;
    const std::string tooLarge = path + ": larger than " + std::to_string(limit >> 20) + " MiB, too large for " + what;
    if (static_cast<uint64_t>(size) > limit) throw THostError(tooLarge);
    // Read to the end, whatever the size said, but never past the limit.
    std::string bytes(limit + 1, '\0');
    size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t got = ::read(file.Fd(), bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw THostError(path + ": cannot read the file (" + std::strerror(errno) + ")");
        if (got == 0) break;
        used += size_t(got);
    }
    if (used > limit) throw THostError(tooLarge);
    bytes.resize(used);
    return bytes;
}

void TSidecarCheck::Check(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = Lower(slash == std::string::npos ? path : path.substr(slash + 1));
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);

    auto listed = FFolders.find(folder);
    if (listed == FFolders.end()) listed = FFolders.emplace(folder, FolderEntries(folder)).first;
    for (const std::string& entry : listed->second) {
        const std::string lower = Lower(entry);
        if (lower == name || !(StartsWith(lower, stem + ".") || lower == stem + "_rpc.txt")) continue;
        const std::string sidecar = folder + "/" + entry;
        const TInputCheck check = InspectInputFile(sidecar);
        // A dangling link or a folder: GDAL finds no sidecar there either.
        if (check.Kind == TInputCheck::Missing || check.Kind == TInputCheck::Directory) continue;
        if (check.Kind != TInputCheck::Regular) throw THostError(sidecar + ": " + check.Reason);
        if (IsTextSidecar(lower) && static_cast<uint64_t>(check.Size) > SidecarSizeLimit)
            throw THostError(sidecar + ": larger than " + std::to_string(SidecarSizeLimit >> 20) +
                             " MiB, too large for a sidecar of " + path);
    }
}
