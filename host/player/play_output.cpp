#include "host/player/play_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "host/kit/host_error.h"
#include "host/kit/interruption.h"

namespace {

void WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw std::system_error(errno, std::generic_category());
        data += written;
        size -= size_t(written);
    }
}

}  // namespace

bool PrepareOutputFolder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path path(folder);
    bool made = false;
    if (!std::filesystem::exists(path, error)) made = std::filesystem::create_directories(path, error);
    if (error) throw THostError("cannot make the output folder " + folder + ": " + error.message());
    if (!std::filesystem::is_directory(path, error))
        throw THostError("cannot write into " + folder + ": it is not a folder");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw THostError("cannot write into " + folder + ": " + std::strerror(errno));
    return made;
}

std::string InFolder(const std::string& folder, const std::string& name)
{
    return (std::filesystem::path(folder) / name).string();
}

void CheckWritableFile(const std::string& path)
{
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        throw THostError("cannot write " + path + ": the folder " + folder.string() + " does not exist");
    if (std::filesystem::is_directory(path, error)) throw THostError("cannot write " + path + ": it is a folder");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw THostError("cannot write " + path + ": " + std::strerror(errno));
}

TOutputFolder::TOutputFolder(const std::string& folder) : FPath(folder), FMade(PrepareOutputFolder(folder))
{
    FFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (FFd < 0) {
        const int error = errno;
        if (FMade) ::rmdir(folder.c_str());
        throw THostError("cannot write into " + folder + ": " + std::strerror(error));
    }
}

TOutputFolder::~TOutputFolder()
{
    for (const TWritten& written : FWritten) RemoveFreshFile(FFd, written.File);
    ::close(FFd);
    if (FMade) ::rmdir(FPath.c_str());
}

void TOutputFolder::Write(const std::string& name, const std::function<void(const TByteSink&)>& produce)
{
    const std::string path = InFolder(FPath, name);
    TFreshFile file = CreateFreshFile(FFd, name, 0666);
    if (file.Fd < 0) throw THostError("cannot write " + path + ": " + std::strerror(errno));
    const int fd = file.Fd;
    file.Fd = -1;
    // The temporary goes on every way out but the last.
    const auto abandon = [&] {
        ::close(fd);
        RemoveFreshFile(FFd, file);
    };
    try {
        produce([&](const char* data, size_t size) {
            ThrowIfInterrupted();
            WriteAll(fd, data, size);
        });
        if (::fdatasync(fd) != 0) throw std::system_error(errno, std::generic_category());
    } catch (const std::system_error& error) {
        abandon();
        throw THostError("cannot write " + path + ": " + std::strerror(error.code().value()));
    } catch (const std::bad_alloc&) {
        abandon();
        throw THostError("cannot write " + path + ": not enough memory");
    } catch (...) {
        abandon();
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        RemoveFreshFile(FFd, file);
        throw THostError("cannot write " + path + ": " + std::strerror(error));
    }
    const std::lock_guard lock(FMutex);
    FWritten.push_back({name, file});
}

void TOutputFolder::PutInPlace()
{
    const std::lock_guard lock(FMutex);
    for (const TWritten& written : FWritten)
        if (!FreshFileIntact(FFd, written.File))
            throw THostError("cannot put " + InFolder(FPath, written.Name) +
                             " in place: its temporary file was replaced while it was written");
    // Those renamed before a failure are gone from their temporary names, which the destructor finds.
    for (const TWritten& written : FWritten)
        if (const auto refused = RenameFreshFile(FFd, written.File, written.Name))
            throw THostError("cannot put " + InFolder(FPath, written.Name) + " in place: " + *refused);
    FWritten.clear();
    FMade = false;
    // The renames on the disk; a folder that cannot be synced keeps them all the same.
    const int synced = ::open(FPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (synced >= 0) {
        (void)::fsync(synced);
        ::close(synced);
    }
}
