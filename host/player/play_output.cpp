/*
 * Writes a run's files so that they appear in the output folder together. Each Write streams one
 * file into the work folder, hashing the bytes as they pass, and notes its device and inode;
 * PutInPlace compares those notes with what now lies under each name before it hands the names to
 * the work folder. Write takes the mutex only to add its note, so threads can produce and write
 * files in parallel. A file counts as written only once its Write has returned, so PutInPlace
 * comes after the writes it is to cover.
 */
#include "host/player/play_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "host/kit/host_error.h"
#include "host/kit/interruption.h"
#include "host/player/play_record.h"

namespace {

// write may take only part of the data, so the loop goes on from where it stopped, and a call cut
// short by a signal is repeated. The errno travels in a system_error because only the caller knows
// the file's name.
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
    // When exists itself fails it returns false, so create_directories runs and sets the error
    // anew; this one test covers both calls.
    if (error) throw THostError("cannot make the output folder " + folder + ": " + error.message());
    if (!std::filesystem::is_directory(path, error))
        throw THostError("cannot write into " + folder + ": it is not a folder");
    // Making an entry in a folder takes both write and search permission.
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
    // A bare name such as film.mp4 has an empty parent path, which means the current folder.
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
    // The destructor does not run when a constructor throws, so the descriptor and a newly made
    // folder are given up here by hand.
    try {
        if (FFd < 0) throw THostError("cannot write into " + folder + ": " + std::strerror(errno));
        FWork = std::make_unique<TWorkFolder>(FFd, folder);
    } catch (...) {
        if (FFd >= 0) ::close(FFd);
        if (FMade) ::rmdir(folder.c_str());
        throw;
    }
}

TOutputFolder::~TOutputFolder()
{
    // The work folder goes first: it lies inside the folder, which rmdir removes only when empty,
    // and it was given FFd, which is closed next.
    FWork.reset();
    ::close(FFd);
    if (FMade) ::rmdir(FPath.c_str());
}

void TOutputFolder::Write(const std::string& name, const std::function<void(const TByteSink&)>& produce)
{
    const std::string path = InFolder(FPath, name);
    const int work = FWork->Fd();
    int fd;
    // O_EXCL refuses a name that already exists, even as a link, so writing the same name twice
    // before PutInPlace fails.
    do fd = ::openat(work, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) throw THostError("cannot write " + path + ": " + std::strerror(errno));
    struct stat info {};
    uint64_t hash = BytesHash(nullptr, 0);
    uint64_t bytes = 0;
    // The temporary goes on every way out but the last.
    const auto abandon = [&] {
        ::close(fd);
        ::unlinkat(work, name.c_str(), 0);
    };
    try {
        if (::fstat(fd, &info) != 0) throw std::system_error(errno, std::generic_category());
        produce([&](const char* data, size_t size) {
            // Asked before each piece, so a signal stops a long file partway and the temporary is
            // removed on the way out.
            ThrowIfInterrupted();
            WriteAll(fd, data, size);
            hash = BytesHash(data, size, hash);
            bytes += size;
        });
        if (::fdatasync(fd) != 0) throw std::system_error(errno, std::generic_category());
    } catch (const std::system_error& error) {
        // The reason was saved in the exception, so the system calls in abandon cannot change the
        // error reported.
        abandon();
        throw THostError("cannot write " + path + ": " + std::strerror(error.code().value()));
    } catch (const std::bad_alloc&) {
        abandon();
        throw THostError("cannot write " + path + ": not enough memory");
    } catch (...) {
        abandon();
        throw;
    }
    // After a failed close the descriptor must not be closed again, so this path unlinks without
    // abandon, and keeps errno before unlinkat can overwrite it.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlinkat(work, name.c_str(), 0);
        throw THostError("cannot write " + path + ": " + std::strerror(error));
    }
    const std::lock_guard lock(FMutex);
    FWritten.push_back({{name, bytes, hash}, info.st_dev, info.st_ino});
}

void TOutputFolder::PutInPlace(const TBesideFile* beside)
{
    const std::lock_guard lock(FMutex);
    std::vector<std::string> names;
    // Every file is checked before the first is moved, so one mismatch leaves them all where they
    // were.
    for (const TWritten& written : FWritten) {
        struct stat info {};
        const std::string& name = written.File.Name;
        if (::fstatat(FWork->Fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_dev != written.Device ||
            info.st_ino != written.Inode)
            throw THostError("cannot put " + InFolder(FPath, name) +
                             " in place: its temporary file was replaced while it was written");
        names.push_back(name);
    }
    FWork->PutInPlace(names, beside);
    FWritten.clear();
    // From here the folder holds results, so the destructor must not try to remove it, even if a
    // later Write fails.
    FMade = false;
}

std::vector<TOutputFolder::TWrittenFile> TOutputFolder::Written()
{
    const std::lock_guard lock(FMutex);
    std::vector<TWrittenFile> files;
    for (const TWritten& written : FWritten) files.push_back(written.File);
    return files;
}
