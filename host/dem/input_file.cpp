/*
 * Opens input files without waiting on them and decides from the open descriptor whether each is a
 * regular file of data. TOpenedInput does the open and the check together in its constructor;
 * InspectInputFile, TInputFile and ReadSidecar go through it, so they share the same verdicts and
 * reasons. The verdict itself is a plain value, and it becomes a THostError only in callers that
 * cannot go on without a regular file. TSidecarCheck lists a raster's folder and inspects the
 * entries whose names tie them to that raster.
 */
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
#include "util/shown_text.h"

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

// What the file opened as `fd` (or the open that failed with `error`) is.
TInputCheck Inspect(int fd, int error)
{
    const auto refused = [](TInputCheck::TKind kind, std::string reason) { return TInputCheck{kind, reason, 0}; };
    if (fd < 0) {
        if (error == ENOENT) return refused(TInputCheck::Missing, "no such file");
        // Opening a socket, or a device node with no device behind it, fails with ENXIO. Such a
        // file never reaches the S_ISREG test below, so it gets the same verdict here.
        if (error == ENXIO) return refused(TInputCheck::Special, SpecialFile);
        return refused(TInputCheck::Unreadable, "cannot read the file (" + std::string(std::strerror(error)) + ")");
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return refused(TInputCheck::Unreadable, "cannot read the file (" + std::string(std::strerror(errno)) + ")");
    if (S_ISDIR(info.st_mode)) return refused(TInputCheck::Directory, "is a directory, not a raster file");
    if (!S_ISREG(info.st_mode)) return refused(TInputCheck::Special, SpecialFile);
    if (IsKernelFileSystem(fd))
        return refused(TInputCheck::Kernel, "a file of the kernel's /proc or /sys, not a file of data");
    return TInputCheck{TInputCheck::Regular, "", info.st_size};
}

std::string Lower(std::string text)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values
    // other than EOF, and a byte of a non-ASCII name may be negative as a plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test must come first: for a text shorter than `end` the subtraction would wrap
    // round and compare would throw std::out_of_range.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Sidecars that hold text, which GDAL reads whole: georeferences, headers, metadata. World files end
// in a 'w' after two or three letters (.tfw, .tifw, .jgw, .wld).
bool IsTextSidecar(const std::string& lowerName)
{
    for (const char* end : {".xml", ".prj", ".wld", ".hdr", ".txt", ".rpb", ".imd", ".aux"})
        if (EndsWith(lowerName, end)) return true;
    const size_t dot = lowerName.rfind('.');
    // For "dem.tfw" the dot is at 3 and the size is 7, so the extension has 7 - 3 - 1 = 3 letters.
    // A name without a dot gets 0 and fails the length test, which also keeps back() from running
    // on an empty name.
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
    // The temporary lives until the result has been copied out; then its destructor closes the
    // descriptor.
    return TOpenedInput(path).Check();
}

TOpenedInput::TOpenedInput(const std::string& path) : FPath(path)
{
    // O_NONBLOCK keeps a pipe with no writer from holding up the open, O_NOCTTY keeps a terminal
    // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs
    // started later. An open interrupted by a signal is tried again.
    do FFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (FFd < 0 && errno == EINTR);
    FCheck = Inspect(FFd, FFd < 0 ? errno : 0);
    // Reads block again from here on, as on any regular file.
    if (FCheck.Kind == TInputCheck::Regular) ::fcntl(FFd, F_SETFL, ::fcntl(FFd, F_GETFL) & ~O_NONBLOCK);
}

TOpenedInput::~TOpenedInput()
{
    if (FFd >= 0) ::close(FFd);
}

int TOpenedInput::Release()
{
    const int fd = FFd;
    // With -1 left behind, the destructor does not close a descriptor that now belongs to the
    // caller. Check() still answers afterwards, but ReadAtMost has nothing left to read from.
    FFd = -1;
    return fd;
}

// Uses pread, which leaves the descriptor's own position alone, so whoever reads the same
// descriptor next is not shifted by this read.
std::string TOpenedInput::ReadAtMost(size_t limit, int64_t offset) const
{
    // Sized by what the file holds, not by the limit: a small file costs a small buffer.
    const int64_t left = std::max<int64_t>(0, FCheck.Size - offset);
    // The extra byte lets an unchanged file finish without growing the buffer: 100 bytes under a
    // limit of 1000 get a buffer of 101, and the next read returns 0. Under a limit of 50 the
    // buffer is 51, and filling it shows that the file is too large.
    std::string bytes(std::min<uint64_t>(uint64_t(left), limit) + 1, '\0');
    size_t used = 0;
    while (true) {
        if (used == bytes.size()) {
            if (used > limit) break;
            // Reached only when the file holds more than its checked size. A buffer of 11 grows to
            // 4096, then 8192, up to limit + 1; as `used` is at most `limit` here, each resize
            // adds room.
            bytes.resize(std::min(limit + 1, std::max<size_t>(bytes.size() * 2, 4096)));
        }
        const ssize_t got = ::pread(FFd, bytes.data() + used, bytes.size() - used, off_t(offset + int64_t(used)));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw THostError(FPath + ": cannot read the file (" + std::strerror(errno) + ")");
        if (got == 0) break;
        used += size_t(got);
    }
    bytes.resize(used);
    return bytes;
}

TInputFile::TInputFile(const std::string& path)
{
    TOpenedInput file(path);
    if (file.Check().Kind != TInputCheck::Regular) throw THostError(path + ": " + file.Check().Reason);
    FSize = file.Check().Size;
    FStream = ::fdopen(file.Fd(), "rb");
    if (FStream == nullptr) throw THostError(path + ": cannot read the file (" + std::strerror(errno) + ")");
    // fdopen takes the descriptor over only when it succeeds. Until this call `file` closes it if
    // something throws; from here on fclose does, so releasing earlier would leak it and not
    // releasing would close it twice.
    file.Release();
}

TInputFile::~TInputFile()
{
    if (FStream != nullptr) std::fclose(FStream);
}

std::optional<std::string> ReadSidecar(const std::string& path, size_t limit, const std::string& what)
{
    const TOpenedInput file(path);
    const TInputCheck& check = file.Check();
    if (check.Kind == TInputCheck::Missing) return std::nullopt;
    if (check.Kind != TInputCheck::Regular) throw THostError(path + ": " + check.Reason);
    const std::string tooLarge = path + ": larger than " + std::to_string(limit >> 20) + " MiB, too large for " + what;
    if (static_cast<uint64_t>(check.Size) > limit) throw THostError(tooLarge);
    // Read to the end, whatever the size said, but never past the limit.
    std::string bytes = file.ReadAtMost(limit);
    // Catches a file that has grown since its size was checked: ReadAtMost then returns limit + 1
    // bytes.
    if (bytes.size() > limit) throw THostError(tooLarge);
    return bytes;
}

void TSidecarCheck::Check(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // "data/a.tif" gives "data", "a.tif" gives "." and "/a.tif" gives "/", where cutting at the
    // slash would leave an empty name.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = Lower(slash == std::string::npos ? path : path.substr(slash + 1));
    const size_t dot = name.rfind('.');
    // A dot at the very start is part of the name, not the start of an extension: "dem.v2.tif" has
    // the stem "dem.v2", but ".tif" stays whole.
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);

    auto listed = FFolders.find(folder);
    if (listed == FFolders.end()) listed = FFolders.emplace(folder, FolderEntries(folder)).first;
    for (const std::string& entry : listed->second) {
        const std::string lower = Lower(entry);
        // For "dem.tif" this keeps "DEM.TFW", "dem.tif.aux.xml" and "dem_rpc.txt", whatever their
        // case. "dem2.prj" is passed over because the dot belongs to the prefix.
        if (lower == name || !(StartsWith(lower, stem + ".") || lower == stem + "_rpc.txt")) continue;
        const std::string sidecar = folder + "/" + entry;
        const TInputCheck check = InspectInputFile(sidecar);
        // A dangling link or a folder: GDAL finds no sidecar there either.
        if (check.Kind == TInputCheck::Missing || check.Kind == TInputCheck::Directory) continue;
        if (check.Kind != TInputCheck::Regular) throw THostError(ShownText(sidecar, 200) + ": " + check.Reason);
        // Only text sidecars have a size limit; others, such as an .ovr, need only be regular
        // files.
        if (IsTextSidecar(lower) && static_cast<uint64_t>(check.Size) > SidecarSizeLimit)
            throw THostError(ShownText(sidecar, 200) + ": larger than " + std::to_string(SidecarSizeLimit >> 20) +
                             " MiB, too large for a sidecar of " + path);
    }
}
