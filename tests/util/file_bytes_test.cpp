// Reading and replacing whole files where files fight back: pipes, devices, folders, links, a file
// above the size limit, failed writes and syncs, a file-size limit, another user's file; and new files
// made beside their target, under temporaries of their own that are renamed only while they are still
// the file written, or removed when a signal handler asks.
#include "util/file_bytes.h"

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_files.h"
#include "util/fresh_file.h"
#include "util/pending_files.h"

namespace {

// Masks off the file type, so a regular file of mode 0640 compares equal to 0640, with the set-id
// and sticky bits kept in the result. stat follows links, so a link reports its target's mode. A
// failed stat is recorded but does not stop the test; the zeroed struct then gives 0.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Gives each test an empty folder of its own, which QTemporaryDir removes again with whatever the
// test left in it.
struct FileBytes : ::testing::Test {
    QTemporaryDir Dir;
    std::string Path(const char* name) const { return Dir.filePath(name).toStdString(); }

    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    // The hooks set below capture the fixture or a loop variable, so one left installed would be
    // called with dangling references in a later test.
    void TearDown() override { SetFileStepFailHook({}); }

    std::string Path(const std::string& name) const { return Path(name.c_str()); }
    // The folder, open for the functions that work in it.
    int Folder()
    {
        // Opened on first use and then shared. An O_PATH descriptor cannot read or write; it
        // serves as the base folder for calls that take names relative to it.
        if (FolderFd < 0) FolderFd = ::open(Dir.path().toLocal8Bit().constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        return FolderFd;
    }
    ~FileBytes() override
    {
        // The destructor body runs before the members are destroyed, so the descriptor is closed
        // before Dir removes the folder.
        if (FolderFd >= 0) ::close(FolderFd);
    }
    // Owned by the fixture; -1 means that Folder() has not opened it yet.
    int FolderFd = -1;

    // The names in the folder, hidden ones too: a save leaves no temporary file behind.
    QStringList Names() const
    {
        // Without Hidden the dot-named temporaries would go unnoticed, and without System the
        // pipes would be left out.
        QStringList names =
            QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // Sorting makes the lists comparable whatever order the folder yields. A dot sorts before
        // letters, so expected lists name temporaries first.
        names.sort();
        return names;
    }
};

TEST_F(FileBytes, ReadsRegularFilesOnlyAndWithinTheLimit)
{
    WriteBytes(Path("script.srp"), "[Path Parameters]\n");
    WriteBytes(Path("at-limit"), std::string(1024, 'a'));
    WriteBytes(Path("above-limit"), std::string(1025, 'a'));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder"));
    ASSERT_EQ(::symlink("script.srp", Path("link").c_str()), 0);

    struct Case {
        std::string Name;
        TFileRead::TStatus Status;
        std::string BytesOrReason;
    };
    // The limit is inclusive: 1024 bytes are read and 1025 are refused. An absent name gives
    // Missing, while a path leading through a regular file gives Failed, so a caller can tell "not
    // there yet" from an error.
    const Case cases[] = {
        {Path("script.srp"), TFileRead::Read, "[Path Parameters]\n"},
        {Path("link"), TFileRead::Read, "[Path Parameters]\n"},
        {Path("at-limit"), TFileRead::Read, std::string(1024, 'a')},
        {Path("above-limit"), TFileRead::Failed, "Larger than 1024 bytes, the limit for a script"},
        {Path("missing"), TFileRead::Missing, "No such file or directory"},
        {Path("script.srp/below"), TFileRead::Failed, "Not a directory"},
        {Path("folder"), TFileRead::Failed, "Is a directory"},
        {Path("fifo"), TFileRead::Failed,
         "Not a regular file (a pipe, a device or a socket)"},  // and no wait for a writer
        {"/dev/zero", TFileRead::Failed, "Not a regular file (a pipe, a device or a socket)"},  // and no endless read
        {"/dev/null", TFileRead::Failed, "Not a regular file (a pipe, a device or a socket)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TFileRead read = ReadRegularFile(c.Name, 1024);
        EXPECT_EQ(read.Status, c.Status);
        // The last column holds the bytes where a read is expected and the reason otherwise; the
        // status actually returned picks which one is compared.
        EXPECT_EQ(read.Status == TFileRead::Read ? read.Bytes : read.Reason, c.BytesOrReason);
    }
}

TEST_F(FileBytes, ASparseFileAboveTheScriptLimitIsRefusedUnread)
{
    const std::string big = Path("big.srp");
    {
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // Extending by ftruncate writes no data, so a file one byte over the limit costs next to
        // no disk space or time.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(ScriptSizeLimit) + 1), 0);
        ::close(fd);
    }
    const TFileRead read = ReadRegularFile(big, ScriptSizeLimit);
    EXPECT_EQ(read.Status, TFileRead::Failed);
    EXPECT_EQ(read.Reason, "Larger than 256 MiB, the limit for a script");
    // The three new bytes are far below the limit; it is the size of the old file that makes the
    // replacement fail.
    EXPECT_EQ(ReplaceFile(big, "new", ScriptSizeLimit), "Larger than 256 MiB, the limit for a script");
}

TEST_F(FileBytes, ReplacingKeepsTheOldFilesModeAndNewFilesFollowTheUmask)
{
    const std::string kept = Path("kept.srp");
    WriteBytes(kept, "old");
    // An explicit chmod makes the old mode independent of the umask the tests run under.
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    EXPECT_EQ(ReplaceFile(kept, "new", 1024), std::nullopt);
    EXPECT_EQ(ReadBytes(kept), "new");
    EXPECT_EQ(ModeOf(kept), 0640u);

    // The umask belongs to the whole process, so it is put back right after the one call that
    // needs it. A new file's 0666 less 027 leaves the 0640 expected below.
    const mode_t mask = ::umask(027);
    EXPECT_EQ(ReplaceFile(Path("fresh.srp"), "fresh", 1024), std::nullopt);
    ::umask(mask);
    EXPECT_EQ(ReadBytes(Path("fresh.srp")), "fresh");
    EXPECT_EQ(ModeOf(Path("fresh.srp")), 0640u);
    EXPECT_EQ(Names(), (QStringList{"fresh.srp", "kept.srp"}));
}

// A file renamed into place brings its own owner along, so without a step that hands it over, a
// save by root would turn the user's file into root's.
TEST_F(FileBytes, ReplacingAnotherUsersFileKeepsItTheirs)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    const std::string theirs = Path("theirs.srp");
    WriteBytes(theirs, "old");
    ASSERT_EQ(::chown(theirs.c_str(), 4321, 8765), 0);
    EXPECT_EQ(ReplaceFile(theirs, "new", 1024), std::nullopt);
    struct stat info {};
    ASSERT_EQ(::stat(theirs.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 8765u);
    EXPECT_EQ(ReadBytes(theirs), "new");
}

// Renaming over a file needs write permission on the folder, not on the file, so a save that
// relied on the rename alone would overwrite a read-only file. The refusal has to come from a
// check of the file itself.
TEST_F(FileBytes, AFileTheUserMayNotWriteIsKeptThoughItsFolderIsWritable)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    const std::string locked = Path("locked.srp");
    WriteBytes(locked, "old");
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    EXPECT_EQ(ReplaceFile(locked, "new", 1024), "Permission denied");
    EXPECT_EQ(ReadBytes(locked), "old");
    EXPECT_EQ(Names(), QStringList{"locked.srp"});
}

TEST_F(FileBytes, ALinkStaysALinkAndItsTargetIsReplaced)
{
    WriteBytes(Path("real.srp"), "old");
    ASSERT_EQ(::symlink("real.srp", Path("link.srp").c_str()), 0);
    EXPECT_EQ(ReplaceFile(Path("link.srp"), "new", 1024), std::nullopt);
    struct stat info {};
    // lstat looks at the link itself. A rename onto the link's own name would have left a regular
    // file here and the old bytes in real.srp.
    ASSERT_EQ(::lstat(Path("link.srp").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadBytes(Path("real.srp")), "new");
}

TEST_F(FileBytes, TargetsThatAreNoRegularFileAreRefusedAndKept)
{
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder"));
    WriteBytes(Path("plain"), "x");
    const std::pair<std::string, std::string> cases[] = {
        {Path("fifo"), "Not a regular file (a pipe, a device or a socket)"},
        {Path("folder"), "Is a directory"},
        {Path("plain/below.srp"), "Not a directory"},
        {Path("nowhere/x.srp"), "No such file or directory"},
    };
    // The refusals must come before anything is put in place: a rename would succeed over a pipe
    // and silently turn it into a regular file.
    for (const auto& [name, reason] : cases) EXPECT_EQ(ReplaceFile(name, "new", 1024), reason) << name;
    struct stat info {};
    ASSERT_EQ(::stat(Path("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(ReadBytes(Path("plain")), "x");
    EXPECT_EQ(Names(), (QStringList{"fifo", "folder", "plain"}));
}

TEST_F(FileBytes, AFailedStepKeepsTheOldFileAndSaysWhy)
{
    struct Case {
        const char* Step;
        int Error;
        std::string Reason;
    };
    const Case cases[] = {
        {"write", ENOSPC, "No space left on device"},
        {"sync", EIO, "Input/output error (syncing the file to disk)"},
        {"rename", EXDEV, "Invalid cross-device link (replacing the old file)"},
    };
    const std::string target = Path("flight.srp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Step);
        WriteBytes(target, "old");
        // The hook is asked by step name and returns the errno to fail with, or 0 to let the step
        // go ahead. Names are compared whole, so "sync" does not also catch "sync folder".
        SetFileStepFailHook([&c](std::string_view step) { return step == c.Step ? c.Error : 0; });
        EXPECT_EQ(ReplaceFile(target, "new", 1024), c.Reason);
        EXPECT_EQ(ReadBytes(target), "old");
        EXPECT_EQ(Names(), QStringList{"flight.srp"});
    }
    // A folder that cannot be synced after the rename: the file is new, and the user is told.
    SetFileStepFailHook([](std::string_view step) { return step == "sync folder" ? EIO : 0; });
    // A returned reason therefore does not always mean that the old file is still there: this step
    // comes after the rename, when the new bytes already stand under the target's name.
    EXPECT_EQ(ReplaceFile(target, "new", 1024),
              "Input/output error (syncing the folder: the file is saved but may not survive a power loss)");
    EXPECT_EQ(ReadBytes(target), "new");
}

// Children of the file-size test report through their exit code.
enum SizeChild { SizeChildRight = 0, SizeChildNoFailure = 1, SizeChildHandlerChanged = 2, SizeChildHandlerRan = 3 };

// The type a signal handler may write while the main flow reads it.
volatile sig_atomic_t HostHandlerRan = 0;
void HostHandler(int)
{
    HostHandlerRan = 1;
}

// Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; only if that is
// survived does the write return "File too large". The limit and the signal's disposition are set
// in a forked child, so the test process keeps its own.
TEST_F(FileBytes, AFileSizeLimitFailsTheWriteWithoutEndingTheProcess)
{
    const std::string target = Path("flight.srp");
    WriteBytes(target, "old");
    const std::string bytes(64 * 1024, 'x');
    // The host's disposition as it was, the default (which ends the process) and a handler of its own.
    for (const bool ownHandler : {false, true}) {
        SCOPED_TRACE(ownHandler ? "a handler of the host's" : "the default disposition");
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            struct sigaction host {};
            host.sa_handler = ownHandler ? HostHandler : SIG_DFL;
            sigemptyset(&host.sa_mask);
            sigaction(SIGXFSZ, &host, nullptr);
            // The 65536 bytes to be saved are sixteen times this limit, so the write is bound to
            // hit it.
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            const auto failure = ReplaceFile(target, bytes, ScriptSizeLimit);
            struct sigaction after {};
            // With a null new action, sigaction only reports the current one, which must be what
            // the child installed before the save.
            sigaction(SIGXFSZ, nullptr, &after);
            // An empty result differs from the text too, so a save that succeeded also ends here.
            if (failure != "File too large") _exit(SizeChildNoFailure);
            if (after.sa_handler != host.sa_handler) _exit(SizeChildHandlerChanged);
            // _exit skips destructors and exit handlers. A normal exit would run those copied from
            // the parent.
            _exit(HostHandlerRan ? SizeChildHandlerRan : SizeChildRight);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), SizeChildRight);
        EXPECT_EQ(ReadBytes(target), "old");
        EXPECT_EQ(Names(), QStringList{"flight.srp"});
    }
}

TEST_F(FileBytes, ATemporaryReplacedBeforeTheRenameIsNotPutInPlace)
{
    const std::string target = Path("flight.srp");
    WriteBytes(target, "old");
    // Someone with a hand in the folder swaps the temporary for a file of theirs just before the rename.
    SetFileStepFailHook([this](std::string_view step) {
        if (step != "rename") return 0;
        for (const QString& name : Names())
            if (name.startsWith('.')) {
                // Written under another name and then renamed, the intruder is a different file at
                // the temporary's name. Overwriting the temporary would have kept its identity.
                WriteBytes(Path("theirs"), "theirs");
                ::rename(Path("theirs").c_str(), Dir.filePath(name).toLocal8Bit().constData());
            }
        return 0;
    });
    const auto failure = ReplaceFile(target, "new", 1024);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("replaced while it was written"), std::string::npos) << *failure;
    EXPECT_EQ(ReadBytes(target), "old");
}

TEST_F(FileBytes, AFreshFileIsAHiddenOneOfItsOwnRenamedOverTheTarget)
{
    WriteBytes(Path("frame.png"), "old");
    const TFreshFile first = CreateFreshFile(Folder(), "frame.png", 0600);
    const TFreshFile second = CreateFreshFile(Folder(), "frame.png", 0600);
    ASSERT_GE(first.Fd, 0);
    ASSERT_GE(second.Fd, 0);
    EXPECT_NE(first.Name, second.Name);
    // rfind with position 0 matches only at the start. For process 1234 the name begins
    // ".frame.png.1234-", and what follows tells apart two temporaries of one process.
    EXPECT_EQ(first.Name.rfind(".frame.png." + std::to_string(::getpid()) + "-", 0), 0u) << first.Name;
    ASSERT_EQ(::write(first.Fd, "new", 3), 3);
    ::close(first.Fd);
    ::close(second.Fd);
    EXPECT_EQ(RenameFreshFile(Folder(), first, "frame.png"), std::nullopt);
    EXPECT_EQ(ReadBytes(Path("frame.png")), "new");
    RemoveFreshFile(Folder(), second);
    EXPECT_EQ(Names(), QStringList{"frame.png"});

    // One whose name someone took over meanwhile is neither renamed nor removed.
    const TFreshFile taken = CreateFreshFile(Folder(), "frame.png", 0600);
    ASSERT_GE(taken.Fd, 0);
    ::close(taken.Fd);
    WriteBytes(Path("theirs"), "theirs");
    ASSERT_EQ(::rename(Path("theirs").c_str(), Path(taken.Name).c_str()), 0);
    EXPECT_EQ(RenameFreshFile(Folder(), taken, "frame.png"), "The temporary file was replaced while it was written");
    EXPECT_EQ(ReadBytes(Path("frame.png")), "new");
    RemoveFreshFile(Folder(), taken);
    EXPECT_EQ(ReadBytes(Path(taken.Name)), "theirs");
}

TEST_F(FileBytes, PendingFilesAreRemovedUntilReleased)
{
    // Each entry follows one temporary: held stays registered to the end, while released is let go
    // once its file has been renamed. After that its old name may belong to someone else, and the
    // clean-up must not touch it.
    TPendingFile held, released;
    const TFreshFile kept = CreateFreshFile(Folder(), "a.png", 0600, false, &held);
    const TFreshFile placed = CreateFreshFile(Folder(), "b.png", 0600, false, &released);
    ASSERT_GE(kept.Fd, 0);
    ASSERT_GE(placed.Fd, 0);
    ::close(kept.Fd);
    ::close(placed.Fd);
    ASSERT_EQ(RenameFreshFile(Folder(), placed, "b.png"), std::nullopt);
    released.Release();
    WriteBytes(Path(placed.Name), "someone else's, at the name the temporary had");
    RemovePendingFiles();
    EXPECT_EQ(Names(), (QStringList{QString::fromStdString(placed.Name), "b.png"}));
}

}  // namespace

TEST_F(FileBytes, TheTemporariesOfAKilledSaveGoWithTheNextSaveOfTheTarget)
{
    WriteBytes(Path("track.csv"), "old");
    // A save of the pair killed as it puts the pair in place leaves its temporaries (no handler runs),
    // and the old file whole under its name.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set after the fork, the hook exists only in the child. SIGKILL cannot be caught, so no
        // clean-up runs there; should the kill not happen, the child exits normally and the
        // WIFSIGNALED check fails.
        SetFileStepFailHook([](std::string_view step) {
            if (step == "rename") ::raise(SIGKILL);
            return 0;
        });
        (void)ReplaceFilePair(Path("track.csv"), "killed", Path("track.csv.origin.json"), "{}", [] {});
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(Path("track.csv")), "old");

    // A living writer's temporary of the same target is left alone.
    const TFreshFile live = CreateFreshFile(Folder(), "track.csv", 0600);
    ASSERT_GE(live.Fd, 0);
    // The hold lasts as long as the descriptor is open. The process id in the name cannot decide
    // it, since this process is still running when the file is swept below.
    ASSERT_TRUE(HoldFreshFile(Folder(), live));

    EXPECT_EQ(ReplaceFilePair(Path("track.csv"), "new", Path("track.csv.origin.json"), "{}", [] {}), std::nullopt);
    EXPECT_EQ(ReadBytes(Path("track.csv")), "new");
    EXPECT_EQ(Names(), (QStringList{QString::fromStdString(live.Name), "track.csv", "track.csv.origin.json"}));
    ::close(live.Fd);
    // With the descriptor closed the temporary counts as abandoned, and a save of the single file
    // sweeps it just as a save of the pair does.
    EXPECT_EQ(ReplaceFile(Path("track.csv"), "newer", 1024), std::nullopt);
    EXPECT_EQ(Names(), (QStringList{"track.csv", "track.csv.origin.json"}));
}
