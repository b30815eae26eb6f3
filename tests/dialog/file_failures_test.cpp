// Saving and loading where files fight back: a target that is a folder or lies in no folder, a
// read-only target, a full disk (a file-size limit), a file of 100 MB, NUL bytes and bytes that are
// not UTF-8. The old file is never damaged, every message is one of the system's own, and the dialog
// goes on working: the next save succeeds and loads back.
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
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

#include "dialog/makepath.h"
#include "fuzz/own_messages.h"
#include "support/fake_prompts.h"
#include "support/test_files.h"
#include "support/test_terrain.h"
#include "terrain/flat_image.h"
#include "util/file_bytes.h"

namespace {

using namespace std::string_literals;

// Everything a load could change: the path's state byte for byte, the frames, the controls and
// the plan view's pixels.
struct TDialogState {
    // Bytes of both point lists followed by six integer fields of the model. The lists have a
    // fixed length, so each field lies at the same offset in every snapshot.
    std::string Path;
    std::string Frames;
    int Height, MinHeight;
    std::string Speed;
    bool Generate, Save;
    QImage Plan;

    // Reads the dialog through its accessors and copies what it finds, so a snapshot taken before
    // a load keeps its values while the dialog changes.
    explicit TDialogState(TCreatePath& dialog)
    {
        const TPathModel& m = dialog.Model();
        const auto bytes = [](const void* data, size_t size) {
            return std::string(static_cast<const char*>(data), size);
        };
        // Point lists count from 1, hence the extra slot. All slots are taken, not just those up
        // to PointCount(), so a refused load that left points behind an unchanged count would
        // still show.
        constexpr size_t listBytes = sizeof(TPathPoint) * (MaxPathPoints + 1);
        Path = bytes(m.ControlPoints(), listBytes) + bytes(m.ViewPoints(), listBytes);
        for (const int32_t field :
             {m.PointCount(), m.Selected(), m.LastFrame(), m.PathType(), m.MaxPoints(), m.MinPoints()})
            Path += bytes(&field, sizeof field);
        // The full frame capacity, so that a change past LastFrame() is noticed too.
        Frames = bytes(m.Frames(), sizeof(TScriptFrame) * FrameCapacity);
        Height = dialog.HeightValue();
        MinHeight = dialog.MinHeightValue();
        Speed = dialog.SpeedText();
        Generate = dialog.GenerateEnabled();
        Save = dialog.SaveEnabled();
        // copy() gives the snapshot pixels of its own, which later drawing in the dialog cannot
        // reach.
        Plan = dialog.PlanImage().Image().copy();
    }

    // Compares member by member; QImage compares picture content, not the buffer's address.
    bool operator==(const TDialogState&) const = default;
};

// Ends the test program when a file operation blocks (a pipe waiting for a writer, an endless read).
struct TWatchdog {
    // When the time is up SIGALRM arrives, whose default action ends the process even inside a
    // blocked system call. A process has one alarm only, so a second watchdog would replace the
    // time of the first.
    explicit TWatchdog(unsigned seconds) { alarm(seconds); }
    // Cancels the pending alarm; left running, it would end the program in the middle of some
    // later test.
    ~TWatchdog() { alarm(0); }
};

// A script of the user's, with a section of their own that every save must keep.
const std::string OldScript = "; my flights\n[Notes]\nwho=me\n[Path Parameters]\nPathType=Flight\nControlPointCount=1\n"
                              "Control Points1=1:2:3\nView Points1=4:5:6\nHeight=7\nMinHeight=8\nSpeed=Slow\n";

// Drives the real dialog: a test queues an answer for the file prompt, clicks Save or Load and
// reads the messages that the prompts recorded. googletest builds a new fixture for each test, so
// the path, the messages and the folder start afresh every time.
class FileFailures : public testing::Test {
protected:
    // Declared ahead of FDialog, which is built on a view of this terrain; members are built in
    // this order and destroyed in reverse, so the terrain outlives the dialog.
    TestTerrain FTerrain = TestTerrain::Ramp(40, 30);
    // The dialog takes ownership through the unique_ptr below. This plain pointer only looks in on
    // the prompts and must not be deleted here.
    FakePrompts* FPrompts = new FakePrompts;
    TCreatePath FDialog{FTerrain.View(), std::unique_ptr<TUiPrompts>(FPrompts)};
    // Removed with all its contents when the fixture is destroyed.
    QTemporaryDir FFolder;

    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        ASSERT_TRUE(FDialog.ReadyForEditing());
        // A generated flight of six points: 90 frames at the default speed, some 8 kB of script.
        TPathModel& m = FDialog.Model();
        const int xs[] = {20, 300, 300, 20, 20, 160}, zs[] = {20, 20, 300, 300, 160, 160};
        // One press and release for each of the six corners of the flight.
        for (int k = 0; k < 6; ++k) {
            m.PathBoxMouseDown(TMouseButton::Left, TShiftState{.Left = true}, xs[k], zs[k]);
            m.PathBoxMouseUp();
        }
        FDialog.GenerateClick();
        // Frames count from 0, so 90 frames end at 89. The tests with a 4096-byte limit rely on a
        // script of this length being larger than that.
        ASSERT_EQ(m.LastFrame(), 89);
        // click() on a disabled button does nothing, so SaveTo would then return no messages and
        // look like a save that worked.
        ASSERT_TRUE(FDialog.Save->isEnabled());
    }

    std::string Path(const char* name) const { return FFolder.filePath(name).toStdString(); }

    // Saves into name; returns the messages that the save showed.
    std::vector<std::string> SaveTo(const std::string& name)
    {
        // The prompts keep every message of the test, so the count before the click marks where
        // this save's own messages begin.
        const size_t before = FPrompts->Messages.size();
        // The answer has to be queued before the click, because the prompt is asked and the save
        // finished inside click().
        FPrompts->SaveAnswers.push_back(name);
        FDialog.Save->click();
        std::vector<std::string> shown;
        for (size_t i = before; i < FPrompts->Messages.size(); ++i) shown.push_back(FPrompts->Messages[i].Text);
        return shown;
    }

    // Counterpart of SaveTo for the Load button: an empty result means that the file was loaded
    // without a message.
    std::vector<std::string> LoadFrom(const std::string& name)
    {
        const size_t before = FPrompts->Messages.size();
        FPrompts->OpenAnswers.push_back(name);
        FDialog.Load->click();
        std::vector<std::string> shown;
        for (size_t i = before; i < FPrompts->Messages.size(); ++i) shown.push_back(FPrompts->Messages[i].Text);
        return shown;
    }

    // The dialog still saves, and what it saved loads back.
    void ExpectStillUsable()
    {
        // A reference, so the checks below see the model as the load left it, while count and last
        // are copies from before the save.
        const TPathModel& m = FDialog.Model();
        const int count = m.PointCount();
        // With points counted from 1, index count is the last point.
        const TPathPoint last = m.ControlPoints()[count];
        const std::string fresh = Path("afterwards.srp");
        // A file from an earlier call would otherwise be saved into instead of a new one being
        // created. The result is ignored, since usually there is nothing to remove.
        std::remove(fresh.c_str());
        EXPECT_TRUE(SaveTo(fresh).empty());
        EXPECT_TRUE(LoadFrom(fresh).empty());
        EXPECT_EQ(m.PointCount(), count);
        // Compared byte for byte: the coordinates must survive the way through the script's text
        // without any rounding.
        EXPECT_EQ(std::memcmp(&m.ControlPoints()[count], &last, sizeof last), 0);
    }

    // Goes through all messages since the fixture was built, so one call near the end of a test
    // covers every save and load before it.
    void ExpectOnlyOwnMessages()
    {
        for (const auto& message : FPrompts->Messages) EXPECT_TRUE(IsOwnMessage(message.Text)) << message.Text;
    }

    // Nothing but the expected files is left in the folder (no half-written temporary file).
    void ExpectFolderHolds(const QStringList& names)
    {
        // Hidden entries are listed as well, since a temporary file may have a name that begins
        // with a dot.
        QStringList present =
            QDir(FFolder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        // ExpectStillUsable leaves this file behind, so it does not count whichever of the two
        // checks runs first.
        present.removeAll("afterwards.srp");
        present.sort();
        QStringList expected = names;
        expected.sort();
        EXPECT_EQ(present, expected);
    }
};

// Each target must give exactly one message with its name, and what lay there must read back
// unchanged.
TEST_F(FileFailures, TargetsThatCannotBeWrittenKeepWhatWasThere)
{
    const std::string folder = Path("a folder.srp");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    // Would be gone if a save replaced the folder by a file.
    WriteBytes(folder + "/inside.txt", "kept");
    const std::string nowhere = Path("no such folder/flight.srp");
    const std::string readOnly = Path("read-only.srp");
    WriteBytes(readOnly, OldScript);
    // Renaming a file over another needs write permission for the folder only, so a save that
    // works by renaming refuses this target only if it looks at the file's own permissions.
    ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(readOnly), QFile::ReadOwner | QFile::ReadGroup));

    struct Case {
        // Refers to the strings above, which outlive the array.
        const std::string& Name;
        bool NeedsNonRoot;
    } cases[] = {{folder, false}, {nowhere, false}, {readOnly, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.NeedsNonRoot && geteuid() == 0) continue;  // root writes any file
        EXPECT_EQ(SaveTo(c.Name), std::vector<std::string>{"Unable to write to " + c.Name});
    }
    EXPECT_EQ(ReadBytes(folder + "/inside.txt"), "kept");
    EXPECT_EQ(ReadBytes(readOnly), OldScript);
    if (geteuid() != 0) ExpectFolderHolds({"a folder.srp", "read-only.srp"});
    ExpectOnlyOwnMessages();
    ExpectStillUsable();
}

TEST_F(FileFailures, AFullDiskLeavesTheOldFileAsItWas)
{
    // The file-size limit stands in for a full disk: a write past it fails (EFBIG) instead of
    // ending the process.
    const std::string target = Path("flight.srp");
    WriteBytes(target, OldScript);
    // By default SIGXFSZ ends the process; when it is ignored, the write returns an error that the
    // save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered. The hard limit stays, so that a process without privileges
    // may raise the soft one again afterwards.
    rlimit small = old;
    small.rlim_cur = 4096;  // the script of 90 frames needs about twice that
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the entire process, so nothing but the save runs under it; the result is
    // checked once the limit is lifted.
    const auto shown = SaveTo(target);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(shown, std::vector<std::string>{"Unable to write to " + target});
    EXPECT_EQ(ReadBytes(target), OldScript);
    // Also shows that the part written before the limit was reached has not stayed behind as a
    // second file.
    ExpectFolderHolds({"flight.srp"});
    ExpectOnlyOwnMessages();
    ExpectStillUsable();
}

TEST_F(FileFailures, AHundredMegabyteFileIsLoadedAndSavedInto)
{
    // 100 MB of the user's own lines in a section of theirs, before the script's sections.
    std::string big = "[Log]\n";
    const std::string line = "entry=0123456789012345678901234567890123456789012345678901234567890123456789\n";
    while (big.size() < 100u * 1024 * 1024) big += line;
    const std::string target = Path("big.srp");
    // Only the part of OldScript from its parameters on is appended; its comment and [Notes]
    // section are left out.
    WriteBytes(target, big + OldScript.substr(OldScript.find("[Path Parameters]")));

    EXPECT_TRUE(LoadFrom(target).empty());
    // These values stand behind the 100 MB, so they prove that the file was read to its end.
    EXPECT_EQ(FDialog.Model().PointCount(), 1);
    EXPECT_EQ(FDialog.HeightValue(), 7);

    EXPECT_TRUE(SaveTo(target).empty());
    const std::string after = ReadBytes(target);
    // Ends the test here if the file has shrunk, before the checks that take big.size() as an
    // offset into it.
    ASSERT_GE(after.size(), big.size());
    EXPECT_EQ(after.compare(0, big.size(), big), 0) << "the user's section is kept byte for byte";
    // The search begins behind the user's section, so only what the save wrote after it can match.
    EXPECT_NE(after.find("[Path Data]\nFRAME-0=", big.size()), std::string::npos);

    // 100 MB without a single line break reads as a file without entries.
    WriteBytes(target, std::string(100u * 1024 * 1024, 'x'));
    EXPECT_EQ(LoadFrom(target), std::vector<std::string>{"Invalid Path"});
    ExpectOnlyOwnMessages();
    ExpectStillUsable();
}

TEST_F(FileFailures, NulBytesAndBytesThatAreNotUtf8AreKeptAndRead)
{
    // NUL and Latin-1 bytes in the user's section, in a comment and in the speed text.
    static const char notesBytes[] = "[Notes]\nwho=M\xfcller\0and more\n; caf\xe9\n";
    // The length is given because a string made from a bare pointer would stop at the NUL after
    // "ller"; the 1 taken off is the literal's own terminator.
    const std::string notes(notesBytes, sizeof notesBytes - 1);
    const std::string script = notes + "[Path Parameters]\nPathType=Flight\nControlPointCount=1\n"
                                       "Control Points1=1:2:3\nView Points1=4:5:6\nSpeed=Tr\xe8s lent\n";
    const std::string target = Path("bytes.srp");
    WriteBytes(target, script);
    EXPECT_EQ(LoadFrom(target), std::vector<std::string>{});
    EXPECT_EQ(FDialog.Model().PointCount(), 1);
    // View point 1 is 4:5:6, read correctly although a NUL and bytes that are not UTF-8 come
    // before it.
    EXPECT_EQ(FDialog.Model().ViewPoints()[1].Z, 6.0f);

    EXPECT_TRUE(SaveTo(target).empty());
    const std::string after = ReadBytes(target);
    EXPECT_EQ(after.compare(0, notes.size(), notes), 0) << "the user's bytes are kept";

    // A NUL inside a number: the conversion message, and the path loaded before stays as it was.
    static const char nulInNumber[] = "[Path Parameters]\nPathType=Flight\nControlPointCount=1\nControl Points1=9:8\0"
                                      "7:6\n";
    // The literal is in two pieces because \0 followed by 7 would be read as the single octal
    // escape \07. Split at the colons, the point's parts are 9, then 8 NUL 7, then 6, so the
    // middle one is at fault.
    WriteBytes(target, std::string(nulInNumber, sizeof nulInNumber - 1));
    const auto shown = LoadFrom(target);
    ASSERT_EQ(shown.size(), 1u);
    // The message quotes the faulty text with its NUL, so the expected string is split and
    // measured in the same way.
    static const char message[] = "'8\0"
                                  "7' is not a valid floating point value";
    EXPECT_EQ(shown[0], std::string(message, sizeof message - 1));
    // Still the X of 1:2:3 from the load before; 9 would mean that the refused script had been
    // partly applied.
    EXPECT_EQ(FDialog.Model().ControlPoints()[1].X, 1.0f);
    ExpectOnlyOwnMessages();
    ExpectStillUsable();
}

// Every case goes through the same file and is compared with one snapshot taken before the first,
// so a change made by any of them shows at once and cannot pass as the starting state of the next.
TEST_F(FileFailures, ABrokenScriptLeavesThePathTheControlsAndThePlanViewAsTheyWere)
{
    // These valid entries stand ahead of the faulty one, so a load that applied entries as it read
    // them would leave them in the controls.
    const std::string head = "[Path Parameters]\nPathType=OutPanorama\nHeight=250\nMinHeight=40\nSpeed=Slow\n";
    std::string above32 = head + "ControlPointCount=33\n";
    // All 33 points are well formed, so the count alone is what gets the script refused.
    for (int n = 1; n <= 33; ++n) above32 += "Control Points" + std::to_string(n) + "=" + std::to_string(n) + ":1:1\n";
    // 42 characters: a 1, forty zeros and an x. The message quotes the first 40, which are the 1
    // and 39 zeros, and then three dots.
    const std::string long41 = "1" + std::string(40, '0') + "x";
    struct Case {
        std::string Bytes;
        std::string Message;
        // The entry that the message's detail must name; empty when the fault concerns the file as
        // a whole, and then no entry line is expected.
        std::string Entry;
    };
    // The first case differs from a valid type only in its small f, so type names are matched with
    // case. The last one needs the s suffix, without which the text would end at its first NUL.
    const Case cases[] = {
        {"[Path Parameters]\nPathType=flight\nControlPointCount=1\nControl Points1=1:2:3\n", "Invalid Path",
         "PathType"},
        {head + "ControlPointCount=2\nControl Points1=1:2:3\nControl Points2=4:5\n",
         "'4:5' holds fewer than three numbers X:Y:Z", "Control Points2"},
        {head + "ControlPointCount=2\nControl Points1=1:2:3\nView Points1=7:8:9\nView Points2=\n",
         "'' holds fewer than three numbers X:Y:Z", "View Points2"},
        {head + "ControlPointCount=1\nControl Points1=1:2:3\nView Points1=7:eight:9\n",
         "'eight' is not a valid floating point value", "View Points1"},
        {head + "ControlPointCount=1\nControl Points1=" + long41 + ":2:3\n",
         "'" + long41.substr(0, 40) + "...' is not a valid floating point value", "Control Points1"},
        {above32, "'ControlPointCount' 33 is above the limit of 32 points", "ControlPointCount"},
        {head + "ControlPointCount=-1\n", "'ControlPointCount' -1 is below 0", "ControlPointCount"},
        {"\xff\xfe[\0P\0a\0t\0h\0 \0P\0"s, "The script is UTF-16 text: save it as UTF-8 and load it again", ""},
    };
    // The height map under the plan view, as the run puts it there, and the curves of a generation on it.
    TFlatImage& image = *FDialog.FlatImage;
    // Has to precede SetGridSize, which fits the control to this side and does not do so again
    // when the side changes later.
    image.SetFixSide(FDialog.PathGroup->width());
    image.SetGridSize(QPoint(FTerrain.Info.Width, FTerrain.Info.Depth));
    FDialog.LayPathBoxOverImage();
    // The elevation range must be set before PlotGrid, which builds its colour ramp from it;
    // setting it recolours nothing already plotted.
    image.SetMinHeight(static_cast<int>(FTerrain.Info.MinElevation));
    image.SetMaxHeight(static_cast<int>(FTerrain.Info.MaxElevation));
    image.PlotGrid(FTerrain.Heights.data(), FTerrain.Info.Width, FTerrain.Info.Depth);
    // PlotGrid fills only the off-screen bitmap. DrawMap scales that into the picture, so it must
    // come after the plotting.
    image.DrawMap();
    FDialog.ShowMapOnPlanView();
    FDialog.GenerateClick();
    const TDialogState before(FDialog);
    ASSERT_FALSE(before.Plan.isNull());
    const QImage withCurves = before.Plan;
    FDialog.RepaintDialog();
    // Proves that the check can fail: if a repaint left the same picture, a load that wiped the
    // curves would go unnoticed below.
    ASSERT_FALSE(FDialog.PlanImage().Image() == withCurves) << "no curves that a repaint would lose";
    FDialog.GenerateClick();
    // Generating again brings back exactly the same pixels, so the snapshot taken before the
    // repaint is valid for the loop.
    ASSERT_TRUE(FDialog.PlanImage().Image() == withCurves);
    const std::string target = Path("broken.srp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        WriteBytes(target, c.Bytes);
        EXPECT_EQ(LoadFrom(target), std::vector<std::string>{c.Message});
        EXPECT_EQ(FPrompts->Messages.back().Detail, "File: " + target + (c.Entry.empty() ? "" : "\nEntry: " + c.Entry));
        const TDialogState after(FDialog);
        // The members are compared one by one, so that a failure tells which of them changed.
        EXPECT_EQ(after.Path, before.Path);
        EXPECT_EQ(after.Frames, before.Frames);
        EXPECT_EQ(after.Height, before.Height);
        EXPECT_EQ(after.MinHeight, before.MinHeight);
        EXPECT_EQ(after.Speed, before.Speed);
        EXPECT_EQ(after.Generate, before.Generate);
        EXPECT_EQ(after.Save, before.Save);
        EXPECT_TRUE(after.Plan == before.Plan) << "the plan view changed";
    }
    ExpectOnlyOwnMessages();
    ExpectStillUsable();
}

// Loads and saves must be refused with a reason, leaving the dialog as it was after each load and
// the targets as they were after the saves.
TEST_F(FileFailures, PipesDevicesFoldersAndHugeFilesAreRefusedAtOnceAndChangeNothing)
{
    // Opening a pipe to read waits for a writer, and /dev/zero never ends, so a load that did not
    // refuse them would hang or read on until stopped.
    const TWatchdog watchdog(60);
    const std::string fifo = Path("pipe.srp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = Path("folder.srp");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string huge = Path("huge.srp");  // sparse: no disk space taken
    {
        const int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // 4096 bytes over the limit; ftruncate extends the file without writing any data.
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(ScriptSizeLimit) + 4096), 0);
        close(fd);
    }
    const std::string notRegular = "Reason: Not a regular file (a pipe, a device or a socket)";
    const std::pair<std::string, std::string> loads[] = {
        {fifo, notRegular},
        {"/dev/zero", notRegular},
        {folder, "Reason: Is a directory"},
        {huge, "Reason: Larger than 256 MiB, the limit for a script"},
    };
    const TDialogState before(FDialog);
    for (const auto& [name, detail] : loads) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadFrom(name), std::vector<std::string>{"Unable to read " + name});
        EXPECT_EQ(FPrompts->Messages.back().Detail, detail);
        EXPECT_TRUE(TDialogState(FDialog) == before);
    }
    const std::pair<std::string, std::string> saves[] = {
        {fifo, notRegular},
        {folder, "Reason: Is a directory"},
        {huge, "Reason: Larger than 256 MiB, the limit for a script"},
    };
    for (const auto& [name, detail] : saves) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SaveTo(name), std::vector<std::string>{"Unable to write to " + name});
        EXPECT_EQ(FPrompts->Messages.back().Detail, detail);
    }
    struct stat info {};
    ASSERT_EQ(stat(fifo.c_str(), &info), 0);
    // A save that put a new file in the pipe's place would leave a regular file here.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(stat(huge.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, static_cast<off_t>(ScriptSizeLimit) + 4096);
    ExpectFolderHolds({"folder.srp", "huge.srp"});  // a pipe is no file or folder to QDir
    ExpectOnlyOwnMessages();
    ExpectStillUsable();
}

TEST_F(FileFailures, AFailedSyncKeepsTheOldFileAndSaysWhy)
{
    const std::string target = Path("flight.srp");
    WriteBytes(target, OldScript);
    // The hook is asked at each step of a file operation and returns the error number to fail
    // with. 0 lets the step go on, so only the sync fails.
    SetFileStepFailHook([](std::string_view step) { return step == "sync" ? EIO : 0; });
    const auto shown = SaveTo(target);
    // Cleared before anything else is saved, since the save in ExpectStillUsable would fail as
    // well.
    SetFileStepFailHook({});
    EXPECT_EQ(shown, std::vector<std::string>{"Unable to write to " + target});
    // The reason joins the system's text for EIO with the step that failed.
    EXPECT_EQ(FPrompts->Messages.back().Detail, "Reason: Input/output error (syncing the file to disk)");
    EXPECT_EQ(ReadBytes(target), OldScript);
    ExpectFolderHolds({"flight.srp"});
    ExpectOnlyOwnMessages();
    ExpectStillUsable();
}

TEST_F(FileFailures, AFileSizeLimitDuringASaveShowsTheMessageAndTheHostLivesOn)
{
    // The host left SIGXFSZ as it is by default, which ends the process.
    const std::string target = Path("flight.srp");
    WriteBytes(target, OldScript);
    // The child gets its own copy of the dialog, the signal settings and the limits, so the parent
    // has nothing to restore. The folder on disk is shared, which lets the parent check the file
    // afterwards.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit small{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
        const auto shown = SaveTo(target);
        // A failed expectation in the child would not be counted in the parent, so the outcome is
        // gathered here and handed over as the exit status.
        const bool right = shown == std::vector<std::string>{"Unable to write to " + target} &&
                           FPrompts->Messages.back().Detail == "Reason: File too large";
        struct sigaction after {};
        // With a null new action this only reads the present one: after the save SIGXFSZ must have
        // its default action again.
        sigaction(SIGXFSZ, nullptr, &after);
        // _exit runs no destructors, so the child does not delete the temporary folder that the
        // parent still examines.
        _exit(right && after.sa_handler == SIG_DFL ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only after a normal exit; a child ended by SIGXFSZ is caught
    // here.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(target), OldScript);
    ExpectFolderHolds({"flight.srp"});
}

TEST_F(FileFailures, AByteOrderMarkAndCrLineEndsHideNoSection)
{
    // Saved by editors: a UTF-8 mark in front, or old Mac line ends (CR alone).
    const std::string marked = Path("marked.srp");
    WriteBytes(marked, "\xEF\xBB\xBF" + OldScript);
    EXPECT_TRUE(LoadFrom(marked).empty());
    EXPECT_EQ(FDialog.Model().ViewPoints()[1].Z, 6.0f);
    EXPECT_TRUE(SaveTo(marked).empty());
    const std::string saved = ReadBytes(marked);
    EXPECT_EQ(saved.compare(0, 3, "\xEF\xBB\xBF"), 0) << "the mark is kept";
    // Searching on from one character past the first section name finds a second copy, had the
    // save added one instead of replacing the old.
    EXPECT_EQ(saved.find("[Path Parameters]", saved.find("[Path Parameters]") + 1), std::string::npos) << "one copy";

    std::string cr = "[Path Parameters]\nPathType=Flight\nControlPointCount=1\nControl Points1=9:8:7\n"
                     "View Points1=6:5:4\nHeight=11\n[Notes]\nwho=me\n";
    // Turns every line end into a lone CR, so a reader that splits at LF only would see a single
    // line.
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    const std::string old = Path("old-mac.srp");
    WriteBytes(old, cr);
    EXPECT_TRUE(LoadFrom(old).empty());
    EXPECT_EQ(FDialog.HeightValue(), 11);
    EXPECT_EQ(FDialog.Model().ViewPoints()[1].X, 6.0f);
    EXPECT_TRUE(SaveTo(old).empty());
    const std::string after = ReadBytes(old);
    // 15 characters: 8 for [Notes] with its CR and 7 for who=me with its CR. The section stood
    // last in the file and is now first, because the save takes out the script's old sections and
    // writes the new ones behind the user's.
    EXPECT_EQ(after.compare(0, 15, "[Notes]\rwho=me\r"), 0) << "the user's section is kept";
    // The lines that the save adds must end in CR too, not just those it keeps.
    EXPECT_EQ(after.find('\n'), std::string::npos) << "the file's own line ends";
    ExpectOnlyOwnMessages();
    ExpectStillUsable();
}

}  // namespace
