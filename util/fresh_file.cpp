/*
 * Makes a temporary beside its target and knows it from then on by the device and inode noted at
 * creation, since a name alone can come to mean another file. CreateFreshFile comes first; the
 * caller writes through Fd and then renames or removes, and both of these ask FreshFileIntact just
 * before they act. The lock HoldFreshFile takes is what RemoveAbandonedFreshFiles tests to tell a
 * living run's temporary from a leftover. A descriptor once returned is the caller's to close.
 */
#include "util/fresh_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/folder_names.h"
#include "util/pending_files.h"

namespace {

// "." + the target's first 100 bytes + ".": how every temporary of the target begins.
std::string TemporaryStem(const std::string& target)
{
    // The cut at 100 bytes leaves room for the numbers when the target's own name is close to the
    // longest the file system allows.
    return "." + target.substr(0, 100) + ".";
}

// Whether `name` is a temporary of `target`: its stem, then PID-N-RAND.
bool IsTemporaryOf(const std::string& name, const std::string& target)
{
    const std::string stem = TemporaryStem(target);
    if (name.compare(0, stem.size(), stem) != 0) return false;
    int dashes = 0;
    bool digit = false;
    // For target a.ini, .a.ini.812-0-4711 passes: a digit stands before each of the two dashes and
    // at the end. In .a.ini.812--4711 the second dash follows no digit, so the name is refused.
    for (size_t at = stem.size(); at < name.size(); ++at) {
        if (name[at] == '-' && digit) {
            ++dashes;
            digit = false;
        } else if (name[at] >= '0' && name[at] <= '9') {
            digit = true;
        } else {
            return false;
        }
    }
    return dashes == 2 && digit;
}

unsigned RandomNumber()
{
    unsigned value = 0;
    // Does not wait for the kernel's random pool; the fallback need only make names differ, as
    // O_EXCL decides whether a name is free.
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != ssize_t(sizeof value))
        value = unsigned(::getpid()) * 2654435761u ^ unsigned(::time(nullptr));
    return value;
}

}  // namespace

TFreshFile CreateFreshFile(int folderFd, const std::string& target, mode_t mode, bool readable, TPendingFile* pending)
{
    static std::atomic<unsigned> counter{0};
    const std::string stem = TemporaryStem(target) + std::to_string(::getpid()) + "-";
    const int access = readable ? O_RDWR : O_WRONLY;
    TFreshFile file;
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.Name = stem + std::to_string(counter++) + "-" + std::to_string(RandomNumber() % 100000);
        if (pending != nullptr) pending->Hold(folderFd, file.Name);
        do
            file.Fd = ::openat(folderFd, file.Name.c_str(),
                               access | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        while (file.Fd < 0 && errno == EINTR);
        if (file.Fd >= 0) {
            struct stat info {};
            if (::fstat(file.Fd, &info) != 0) {
                // close and unlinkat may change errno, so the fstat error is kept aside for the
                // caller.
                const int error = errno;
                ::close(file.Fd);
                ::unlinkat(folderFd, file.Name.c_str(), 0);
                if (pending != nullptr) pending->Release();
                file.Fd = -1;
                errno = error;
                return file;
            }
            file.Device = info.st_dev;
            file.Inode = info.st_ino;
            return file;
        }
        const int error = errno;
        if (pending != nullptr) pending->Release();
        errno = error;
        // Only a taken name is worth another try with a new counter and random number; other
        // errors go to the caller.
        if (errno != EEXIST) return file;
    }
    errno = EEXIST;
    return file;
}

bool FreshFileIntact(int folderFd, const TFreshFile& file)
{
    struct stat info {};
    return ::fstatat(folderFd, file.Name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_dev == file.Device &&
           info.st_ino == file.Inode;
}

std::optional<std::string> RenameFreshFile(int folderFd, const TFreshFile& file, const std::string& target)
{
    if (!FreshFileIntact(folderFd, file)) return std::string("The temporary file was replaced while it was written");
    if (::renameat(folderFd, file.Name.c_str(), folderFd, target.c_str()) != 0)
        return std::string(std::strerror(errno));
    return std::nullopt;
}

void RemoveFreshFile(int folderFd, const TFreshFile& file)
{
    if (!file.Name.empty() && FreshFileIntact(folderFd, file)) ::unlinkat(folderFd, file.Name.c_str(), 0);
}

bool HoldFreshFile(int folderFd, const TFreshFile& file)
{
    // Lock first, then look: a clean-up in another process may have removed the file between its
    // creation and this lock.
    if (::flock(file.Fd, LOCK_EX | LOCK_NB) != 0) return false;
    if (FreshFileIntact(folderFd, file)) return true;
    errno = ENOENT;
    return false;
}

void RemoveAbandonedFreshFiles(int folderFd, const std::string& target)
{
    for (const std::string& name : NamesIn(folderFd)) {
        if (!IsTemporaryOf(name, target)) continue;
        // O_NONBLOCK keeps a pipe with such a name from stalling the open until a writer comes.
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        // Unheld, and still the file under that name: no run has it.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            TFreshFile file;
            file.Name = name;
            file.Device = held.st_dev;
            file.Inode = held.st_ino;
            RemoveFreshFile(folderFd, file);
        }
        ::close(fd);
    }
}

int RenameWithoutReplacing(int fromFd, const std::string& from, int toFd, const std::string& to)
{
    if (::renameat2(fromFd, from.c_str(), toFd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two mean that the file system or the kernel lacks the flag; another error, EEXIST
    // among them, is final.
    if (errno != EINVAL && errno != ENOSYS) return -1;
    struct stat info {};
    if (::fstatat(toFd, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromFd, from.c_str(), toFd, to.c_str());
}
