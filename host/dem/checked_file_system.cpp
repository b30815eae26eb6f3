#include "host/dem/checked_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cpl_error.h>
#include <cpl_vsi_virtual.h>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "host/dem/input_file.h"

namespace {

// A VRT shows itself in its first kilobyte (after a BOM, an XML declaration or comments).
constexpr size_t VrtHeadSize = 1024;

// One spelling per file for the pins: "./a.tif" and "a//b.tif" are what GDAL may make of "a.tif" and
// "a/b.tif" when it joins a VRT's folder and a source's name.
std::string PinKey(const std::string& path)
{
    return std::filesystem::path(path).lexically_normal().string();
}

std::mutex PinsMutex;
std::map<std::string, std::vector<int>> Pins;  // name -> descriptors pinned under it, the latest last

// The descriptor pinned under `name`, duplicated for the caller; -1 when none is.
int PinnedDuplicate(const std::string& name)
{
    const std::lock_guard lock(PinsMutex);
    const auto pinned = Pins.find(PinKey(name));
    if (pinned == Pins.end() || pinned->second.empty()) return -1;
    return ::fcntl(pinned->second.back(), F_DUPFD_CLOEXEC, 0);
}

// A file GDAL reads through a descriptor of ours, at its own offset (duplicates share none).
class TDescriptorHandle final : public VSIVirtualHandle {
public:
    explicit TDescriptorHandle(int fd) : FFd(fd) {}
    ~TDescriptorHandle() override { Close(); }

    int Seek(vsi_l_offset offset, int whence) override
    {
        FEnd = false;
        if (whence == SEEK_SET) {
            FOffset = offset;
        } else if (whence == SEEK_CUR) {
            FOffset += offset;
        } else {
            struct stat info {};
            if (::fstat(FFd, &info) != 0) return -1;
            FOffset = vsi_l_offset(info.st_size) + offset;
        }
        return 0;
    }
    vsi_l_offset Tell() override { return FOffset; }
    size_t Read(void* buffer, size_t size, size_t count) override
    {
        if (size == 0 || count == 0) return 0;
        const size_t got = PRead(buffer, size * count, FOffset);
        FOffset += got;
        if (got < size * count) FEnd = true;
        return got / size;
    }
    size_t Write(const void*, size_t, size_t) override
    {
        errno = EBADF;
        return 0;
    }
    int Eof() override { return FEnd ? 1 : 0; }
    int Close() override
    {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
        return 0;
    }
    void* GetNativeFileDescriptor() override { return reinterpret_cast<void*>(static_cast<intptr_t>(FFd)); }
    bool HasPRead() const override { return true; }
    size_t PRead(void* buffer, size_t size, vsi_l_offset offset) const override
    {
        size_t used = 0;
        while (used < size) {
            const ssize_t got = ::pread(FFd, static_cast<char*>(buffer) + used, size - used, off_t(offset + used));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            used += size_t(got);
        }
        return used;
    }

private:
    int FFd;
    vsi_l_offset FOffset = 0;
    bool FEnd = false;
};

bool OpensForReadingOnly(const char* access)
{
    return std::strpbrk(access, "wa+") == nullptr;
}

// GDAL's default file system, with every file checked before it is read: a pipe, a device or a file
// of the kernel's is refused with a message GDAL passes on; files opened for writing (a test's
// rasters, GDAL's own .aux.xml) go to GDAL's own handler.
class TCheckedFileSystem final : public VSIFilesystemHandler {
public:
    explicit TCheckedFileSystem(VSIFilesystemHandler* inner) : FInner(inner) {}
    ~TCheckedFileSystem() override { delete FInner; }

    VSIVirtualHandle* Open(const char* name, const char* access, bool setError, CSLConstList options) override
    {
        if (!OpensForReadingOnly(access)) return FInner->Open(name, access, setError, options);
        if (const int pinned = PinnedDuplicate(name); pinned >= 0) return new TDescriptorHandle(pinned);
        TOpenedInput file(name);
        const TInputCheck& check = file.Check();
        if (check.Kind == TInputCheck::Special || check.Kind == TInputCheck::Kernel) return Refuse(name, check.Reason);
        if (check.Kind != TInputCheck::Regular) {
            errno = check.Kind == TInputCheck::Missing     ? ENOENT
                    : check.Kind == TInputCheck::Directory ? EISDIR
                                                           : EACCES;
            if (setError) VSIError(VSIE_FileError, "%s: %s", name, check.Reason.c_str());
            return nullptr;
        }
        if (IsVrtHead(file.ReadAtMost(VrtHeadSize - 1)))
            return Refuse(name, "a VRT that was not checked (it appeared where another file was, or as a file that "
                                "comes with a raster)");
        return new TDescriptorHandle(file.Release());
    }
    int Stat(const char* name, VSIStatBufL* info, int flags) override { return FInner->Stat(name, info, flags); }
    int Unlink(const char* name) override { return FInner->Unlink(name); }
    int Mkdir(const char* name, long mode) override { return FInner->Mkdir(name, mode); }
    int Rmdir(const char* name) override { return FInner->Rmdir(name); }
    char** ReadDir(const char* name) override { return FInner->ReadDir(name); }
    char** ReadDirEx(const char* name, int most) override { return FInner->ReadDirEx(name, most); }
    char** SiblingFiles(const char* name) override { return FInner->SiblingFiles(name); }
    int Rename(const char* from, const char* to) override { return FInner->Rename(from, to); }
    int IsCaseSensitive(const char* name) override { return FInner->IsCaseSensitive(name); }
    GIntBig GetDiskFreeSpace(const char* name) override { return FInner->GetDiskFreeSpace(name); }
    int SupportsSparseFiles(const char* name) override { return FInner->SupportsSparseFiles(name); }
    VSIDIR* OpenDir(const char* name, int depth, const char* const* options) override
    {
        return FInner->OpenDir(name, depth, options);
    }
    bool IsLocal(const char* name) override { return FInner->IsLocal(name); }

private:
    static VSIVirtualHandle* Refuse(const char* name, const std::string& reason)
    {
        CPLError(CE_Failure, CPLE_OpenFailed, "%s: %s", name, reason.c_str());
        errno = EACCES;
        return nullptr;
    }

    VSIFilesystemHandler* FInner;
};

}  // namespace

VSIFilesystemHandler* CheckedFileSystem(VSIFilesystemHandler* inner)
{
    return new TCheckedFileSystem(inner);
}

TPinnedFiles::~TPinnedFiles()
{
    const std::lock_guard lock(PinsMutex);
    for (const auto& [name, fd] : FPinned) {
        auto& descriptors = Pins[name];
        descriptors.erase(std::find(descriptors.begin(), descriptors.end(), fd));
        if (descriptors.empty()) Pins.erase(name);
        ::close(fd);
    }
}

void TPinnedFiles::Pin(const std::string& path, int descriptor)
{
    const std::string key = PinKey(path);
    // A name reached again (a tile in many places of a mosaic) keeps the descriptor it was first read from.
    if (!FKeys.insert(key).second) {
        ::close(descriptor);
        return;
    }
    const std::lock_guard lock(PinsMutex);
    FPinned.emplace_back(key, descriptor);
    Pins[key].push_back(descriptor);
}

bool IsVrtHead(const std::string& head)
{
    return head.substr(0, VrtHeadSize).find("<VRTDataset") != std::string::npos;
}
