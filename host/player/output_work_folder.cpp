#include "host/player/output_work_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/kit/host_error.h"
#include "util/folder_names.h"

namespace {

constexpr char Prefix[] = ".play-";
constexpr char JournalName[] = "journal";
constexpr char MovedName[] = "moved";
constexpr char PlacedName[] = "placed";
constexpr char OldName[] = "old";
constexpr char JournalMark[] = "play-journal-1";

std::function<int(int)>& StepHook()
{
    static std::function<int(int)> hook;
    return hook;
}

int StepFailure(int step)
{
    const auto& hook = StepHook();
    return hook ? hook(step) : 0;
}

// What a journal records: the names placed in the output folder and the file beside it.
struct TJournal {
    std::vector<std::string> Names;
    bool HasBeside = false;
    std::string BesideFolder, BesideName, BesideTemporary, BesideStash;
    dev_t BesideDevice = 0;
    ino_t BesideInode = 0;
};

bool DigitsOnly(const std::string& text, size_t begin, size_t end)
{
    if (begin >= end) return false;
    for (size_t at = begin; at < end; ++at)
        if (text[at] < '0' || text[at] > '9') return false;
    return true;
}

// ".play-PID-RAND".
bool IsWorkFolderName(const std::string& name)
{
    const size_t start = sizeof Prefix - 1;
    if (name.compare(0, start, Prefix) != 0) return false;
    const size_t dash = name.find('-', start);
    return dash != std::string::npos && DigitsOnly(name, start, dash) && DigitsOnly(name, dash + 1, name.size());
}

void CloseIfOpen(int fd)
{
    if (fd >= 0) ::close(fd);
}

struct TDescriptor {
    int Fd;
    explicit TDescriptor(int fd) : Fd(fd) {}
    ~TDescriptor() { CloseIfOpen(Fd); }
    TDescriptor(TDescriptor&&) = delete;
};

std::optional<struct stat> StatAt(int folderFd, const std::string& name)
{
    struct stat info {};
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return info;
}

bool ExistsAt(int folderFd, const std::string& name)
{
    return folderFd >= 0 && StatAt(folderFd, name).has_value();
}

// Syncs the folder open as `folderFd` (O_PATH or not); a folder that cannot be synced keeps its
// entries all the same.
void SyncFolder(int folderFd)
{
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

bool CreateMarker(int workFd, const char* name)
{
    const int fd = ::openat(workFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    SyncFolder(workFd);
    return synced;
}

std::string JournalBytes(const TJournal& journal)
{
    std::string bytes = std::string(JournalMark) + '\0';
    const auto add = [&bytes](const std::string& field) { bytes += field + '\0'; };
    if (journal.HasBeside) {
        add("beside");
        add(journal.BesideFolder);
        add(journal.BesideName);
        add(journal.BesideTemporary);
        add(journal.BesideStash);
        add(std::to_string(journal.BesideDevice));
        add(std::to_string(journal.BesideInode));
    }
    add("names");
    for (const std::string& name : journal.Names) add(name);
    return bytes;
}

bool WriteJournal(int workFd, const TJournal& journal)
{
    const std::string bytes = JournalBytes(journal);
    const int fd = ::openat(workFd, JournalName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        done += size_t(written);
    }
    const bool whole = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    SyncFolder(workFd);
    return whole;
}

std::optional<TJournal> ReadJournal(int workFd)
{
    const int fd = ::openat(workFd, JournalName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.append(buffer, size_t(got));
        if (bytes.size() > (size_t(64) << 20)) break;
    }
    ::close(fd);
    std::vector<std::string> fields;
    size_t begin = 0;
    for (size_t end; (end = bytes.find('\0', begin)) != std::string::npos; begin = end + 1)
        fields.push_back(bytes.substr(begin, end - begin));
    // A journal cut short was never acted on: the renames begin after it is whole on the disk.
    if (fields.empty() || fields[0] != JournalMark || begin != bytes.size()) return std::nullopt;
    TJournal journal;
    size_t at = 1;
    if (at < fields.size() && fields[at] == "beside") {
        if (fields.size() < at + 7) return std::nullopt;
        journal.HasBeside = true;
        journal.BesideFolder = fields[at + 1];
        journal.BesideName = fields[at + 2];
        journal.BesideTemporary = fields[at + 3];
        journal.BesideStash = fields[at + 4];
        journal.BesideDevice = dev_t(std::strtoull(fields[at + 5].c_str(), nullptr, 10));
        journal.BesideInode = ino_t(std::strtoull(fields[at + 6].c_str(), nullptr, 10));
        at += 7;
    }
    if (at >= fields.size() || fields[at] != "names") return std::nullopt;
    journal.Names.assign(fields.begin() + long(at) + 1, fields.end());
    for (const std::string& name : journal.Names)
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
    return journal;
}

bool SameFile(const std::optional<struct stat>& info, dev_t device, ino_t inode)
{
    return info && info->st_dev == device && info->st_ino == inode;
}

// Puts back what a putting in place had done: the old files moved aside go back under their names
// (over the new ones, once the new ones may have been placed), a new file placed where there was
// none goes. Best effort: what cannot be put back stays in the work folder, which is then kept.
void Undo(int outFd, int workFd, const TJournal& journal, bool moved)
{
    const int oldFd = ::openat(workFd, OldName, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    for (const std::string& name : journal.Names) {
        const bool hasOld = ExistsAt(oldFd, name);
        if (hasOld && moved)
            (void)::renameat(oldFd, name.c_str(), outFd, name.c_str());
        else if (hasOld)
            (void)RenameWithoutReplacing(oldFd, name, outFd, name);
        else if (moved && !ExistsAt(workFd, name)) {
            const auto placed = StatAt(outFd, name);
            if (placed && S_ISREG(placed->st_mode)) ::unlinkat(outFd, name.c_str(), 0);
        }
    }
    CloseIfOpen(oldFd);
    if (journal.HasBeside) {
        const int folder = ::open(journal.BesideFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            const auto current = StatAt(folder, journal.BesideName);
            const bool currentIsNew = SameFile(current, journal.BesideDevice, journal.BesideInode);
            if (ExistsAt(folder, journal.BesideStash)) {
                if (!current || currentIsNew)
                    (void)::renameat(folder, journal.BesideStash.c_str(), folder, journal.BesideName.c_str());
            } else if (currentIsNew) {
                ::unlinkat(folder, journal.BesideName.c_str(), 0);
            }
            ::close(folder);
        }
    }
    SyncFolder(outFd);
}

// After "placed": the old files moved aside are no longer wanted.
void DropOldFiles(int workFd, const TJournal& journal)
{
    const int oldFd = ::openat(workFd, OldName, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (oldFd >= 0) {
        for (const std::string& name : NamesIn(oldFd)) {
            const auto info = StatAt(oldFd, name);
            if (info && !S_ISDIR(info->st_mode)) ::unlinkat(oldFd, name.c_str(), 0);
        }
        ::close(oldFd);
    }
    if (journal.HasBeside) {
        const int folder = ::open(journal.BesideFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::unlinkat(folder, journal.BesideStash.c_str(), 0);
            ::close(folder);
        }
    }
}

// Removes the work folder `name` and what it holds, unless old files are still in it (put back
// failed): then it stays for the next run to try again.
void RemoveWorkFolder(int outFd, const std::string& name, int workFd)
{
    if (::unlinkat(workFd, OldName, AT_REMOVEDIR) != 0 && errno != ENOENT) return;
    for (const std::string& entry : NamesIn(workFd)) {
        const auto info = StatAt(workFd, entry);
        if (info && !S_ISDIR(info->st_mode)) ::unlinkat(workFd, entry.c_str(), 0);
    }
    ::unlinkat(outFd, name.c_str(), AT_REMOVEDIR);
}

// A dead run's temporaries in the video's folder: its unfinished video, unless a run has it still.
void RemoveBesideTemporary(const TJournal& journal)
{
    if (!journal.HasBeside) return;
    const int folder = ::open(journal.BesideFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    const auto temporary = StatAt(folder, journal.BesideTemporary);
    if (SameFile(temporary, journal.BesideDevice, journal.BesideInode))
        ::unlinkat(folder, journal.BesideTemporary.c_str(), 0);
    ::close(folder);
}

// Finishes or undoes the work folder `name` of a run that has gone, and removes it. One whose run
// still lives holds its lock and is left alone.
void ClearAbandoned(int outFd, const std::string& name)
{
    const int fd = ::openat(outFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat held {};
    const auto named = StatAt(outFd, name);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || !SameFile(named, held.st_dev, held.st_ino)) {
        ::close(fd);
        return;
    }
    if (const auto journal = ReadJournal(fd)) {
        if (ExistsAt(fd, PlacedName))
            DropOldFiles(fd, *journal);
        else
            Undo(outFd, fd, *journal, ExistsAt(fd, MovedName));
        RemoveBesideTemporary(*journal);
    }
    RemoveWorkFolder(outFd, name, fd);
    ::close(fd);
}

// Runs into one output folder put their files in place, and undo the work of runs that have gone,
// one at a time, so that the folder holds one run's files whole and never some of two: a lock on the
// output folder itself, held while a run renames in it. A folder that cannot be opened to lock is
// written unlocked, as it was.
class TPlacementLock {
public:
    explicit TPlacementLock(int outFd) : FFd(::openat(outFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (FFd >= 0)
            while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {}
    }
    ~TPlacementLock() { CloseIfOpen(FFd); }
    TPlacementLock(TPlacementLock&&) = delete;

private:
    int FFd;
};

unsigned RandomNumber()
{
    unsigned value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != ssize_t(sizeof value))
        value = unsigned(::getpid()) * 2654435761u ^ unsigned(::time(nullptr));
    return value % 1000000;
}

// Only the owner of a file (or of the folder) may replace it in a folder with the sticky bit.
bool OthersInStickyFolder(int folderFd, const struct stat& file)
{
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0 || (folder.st_mode & S_ISVTX) == 0) return false;
    const uid_t user = ::geteuid();
    return user != 0 && file.st_uid != user && folder.st_uid != user;
}

// Throws THostError, naming `path`, when the target `name` in the folder cannot be replaced: a folder
// is in the way, or another user's file in a shared folder.
void CheckTarget(int folderFd, const std::string& name, const std::string& path)
{
    const auto target = StatAt(folderFd, name);
    if (!target) return;
    if (S_ISDIR(target->st_mode))
        throw THostError("cannot put " + path + " in place: a folder of that name is in the way");
    if (OthersInStickyFolder(folderFd, *target))
        throw THostError("cannot replace " + path +
                         ": it belongs to another user, and in this shared folder only they may replace it");
}

// What putting `names` (and the file beside, if any) in place from the work folder `workName` records
// first, so that a killed run can be undone or finished by the next.
TJournal JournalOf(const std::vector<std::string>& names, const TBesideFile* beside, const std::string& workName)
{
    TJournal journal;
    journal.Names = names;
    if (beside) {
        journal.HasBeside = true;
        journal.BesideFolder = beside->Folder;
        journal.BesideName = beside->Name;
        journal.BesideTemporary = beside->File.Name;
        journal.BesideStash = "." + beside->Name.substr(0, 100) + ".was" + workName;
        journal.BesideDevice = beside->File.Device;
        journal.BesideInode = beside->File.Inode;
    }
    return journal;
}

}  // namespace

void SetPlacementStepHook(std::function<int(int step)> hook)
{
    StepHook() = std::move(hook);
}

TWorkFolder::TWorkFolder(int outFd, const std::string& outPath) : FOut(outFd), FOutPath(outPath)
{
    {
        const TPlacementLock placing(outFd);
        for (const std::string& name : NamesIn(outFd))
            if (IsWorkFolderName(name)) ClearAbandoned(outFd, name);
    }
    for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
        FName = std::string(Prefix) + std::to_string(::getpid()) + "-" + std::to_string(RandomNumber());
        if (::mkdirat(outFd, FName.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            throw THostError("cannot write into " + outPath + ": " + std::strerror(errno));
        }
        const int fd = ::openat(outFd, FName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat held {};
        // Another run clearing the folder may have taken it before the lock: then another name.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            SameFile(StatAt(outFd, FName), held.st_dev, held.st_ino))
            FFd = fd;
        else
            CloseIfOpen(fd);
    }
    if (FFd < 0) throw THostError("cannot write into " + outPath + ": no work folder could be made in it");
}

TWorkFolder::~TWorkFolder()
{
    RemoveWorkFolder(FOut, FName, FFd);
    ::close(FFd);
}

void TWorkFolder::PutInPlace(const std::vector<std::string>& names, const TBesideFile* beside)
{
    const auto outPath = [&](const std::string& name) { return FOutPath + "/" + name; };
    const std::string besidePath = beside ? beside->Folder + "/" + beside->Name : "";
    const TDescriptor besideFolder(beside ? ::open(beside->Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
    const int besideFd = besideFolder.Fd;
    if (beside && besideFd < 0) throw THostError("cannot put " + besidePath + " in place: " + std::strerror(errno));
    const TPlacementLock placing(FOut);

    // Every target is looked at before the first rename.
    for (const std::string& name : names) CheckTarget(FOut, name, outPath(name));
    if (beside) CheckTarget(besideFd, beside->Name, besidePath);
    if (beside && !FreshFileIntact(besideFd, beside->File))
        throw THostError("cannot put " + besidePath +
                         " in place: its temporary file was replaced while it was written");

    const TJournal journal = JournalOf(names, beside, FName);
    if (!WriteJournal(FFd, journal) || ::mkdirat(FFd, OldName, 0700) != 0)
        throw THostError("cannot put the files of " + FOutPath + " in place: " + std::strerror(errno));
    const TDescriptor oldFolder(::openat(FFd, OldName, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const int oldFd = oldFolder.Fd;
    if (oldFd < 0) throw THostError("cannot put the files of " + FOutPath + " in place: " + std::strerror(errno));
    int step = 0;
    const auto rename = [&](int fromFd, const std::string& from, int toFd, const std::string& to) {
        int error = StepFailure(step++);
        if (error == 0 && ::renameat(fromFd, from.c_str(), toFd, to.c_str()) != 0) error = errno;
        return error;
    };
    const auto fail = [&](bool moved, const std::string& path, int error) {
        Undo(FOut, FFd, journal, moved);
        throw THostError("cannot put " + path + " in place: " + std::strerror(error));
    };

    // The old files aside, into the work folder (and the old video beside itself)...
    for (const std::string& name : names)
        if (ExistsAt(FOut, name))
            if (const int error = rename(FOut, name, oldFd, name)) fail(false, outPath(name), error);
    if (beside && ExistsAt(besideFd, beside->Name))
        if (const int error = rename(besideFd, beside->Name, besideFd, journal.BesideStash))
            fail(false, besidePath, error);
    SyncFolder(FOut);
    if (!CreateMarker(FFd, MovedName)) fail(false, FOutPath, errno);
    // ... then the new ones in place.
    for (const std::string& name : names)
        if (const int error = rename(FFd, name, FOut, name)) fail(true, outPath(name), error);
    if (beside)
        if (const int error = rename(besideFd, beside->File.Name, besideFd, beside->Name))
            fail(true, besidePath, error);
    SyncFolder(FOut);
    if (beside) SyncFolder(besideFd);
    if (!CreateMarker(FFd, PlacedName)) {
        const int error = errno;
        Undo(FOut, FFd, journal, true);
        throw THostError("cannot put the files of " + FOutPath + " in place: " + std::strerror(error));
    }
    (void)StepFailure(-1);  // a test may stop the run here: the new files stay
    DropOldFiles(FFd, journal);
    // Ready for the run's next files (a run that resumes puts its frames in place as it goes): the
    // journal goes first, so that a kill from here on leaves nothing to undo.
    ::unlinkat(FFd, JournalName, 0);
    SyncFolder(FFd);
    ::unlinkat(FFd, PlacedName, 0);
    ::unlinkat(FFd, MovedName, 0);
    ::unlinkat(FFd, OldName, AT_REMOVEDIR);
}
