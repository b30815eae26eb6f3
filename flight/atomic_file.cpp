/*
 * Replaces a file so that its path leads to the old bytes or the complete new ones. The bytes go
 * to a temporary file in the target's folder, which is synced, closed and then renamed over the
 * target. A failure before the rename throws TFlightError, and the temporary's destructor removes
 * what was written.
 */
#include "flight/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "flight/flight_error.h"

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what, int error)
{
    throw TFlightError(path + ": cannot write " + what + ": " + std::strerror(error));
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "out.bin" gives ".", "/out.bin" gives "/" and "/a/out.bin" gives "/a".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

mode_t NewFileMode()
{
    // umask can be read only by setting it, so the old mask is put straight back; 022 gives mode
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Removes the temporary file unless the rename has taken it over.
struct TTemporaryFile {
    std::string Path;
    int Fd = -1;
    bool Renamed = false;
    ~TTemporaryFile()
    {
        if (Fd >= 0) ::close(Fd);
        if (!Renamed && !Path.empty()) ::unlink(Path.c_str());
    }
};

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    std::string target = path;
    mode_t mode = NewFileMode();
    struct stat info {};
    // A rename onto a link would replace the link, so the file it leads to becomes the target.
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;
    }
    if (::stat(target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) throw TFlightError(path + ": cannot write the output: it is not a regular file");
        mode = info.st_mode & 07777;
    }

    TTemporaryFile temporary;
    // Beside the target, because rename cannot cross file systems.
    std::string pattern = target + ".XXXXXX";
    temporary.Fd = ::mkstemp(pattern.data());
    if (temporary.Fd < 0) Fail(path, "a file beside it", errno);
    temporary.Path = pattern;
    // mkstemp creates the file with mode 0600, whatever the target had.
    if (::fchmod(temporary.Fd, mode) != 0) Fail(path, "the output", errno);

    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(temporary.Fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(path, "the output", errno);
        }
        // A write may take only part of the bytes; the next one goes on from there.
        written += static_cast<size_t>(n);
    }
    if (::fsync(temporary.Fd) != 0) Fail(path, "the output", errno);
    const int fd = temporary.Fd;
    // Cleared first, so that the destructor does not close the descriptor again when close fails.
    temporary.Fd = -1;
    if (::close(fd) != 0) Fail(path, "the output", errno);
    if (::rename(temporary.Path.c_str(), target.c_str()) != 0) Fail(path, "the output", errno);
    temporary.Renamed = true;

    // The rename itself lasts once the folder is synced; the file is complete either way.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}
