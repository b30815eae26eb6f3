// Saving and loading where files fight back: a target that is a folder or lies in no folder, a
// read-only target, a full disk (a file-size limit), a file of 100 MB, NUL bytes and bytes that are
// not UTF-8. The old file is never damaged, every message is one of the system's own, and the dialog
// goes on working: the next save succeeds and loads back.
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "dialog/makepath.h"
#include "fuzz/own_messages.h"
#include "support/fake_prompts.h"
#include "support/test_terrain.h"

namespace {

std::string ReadAll(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// A script of the user's, with a section of their own that every save must keep.
const std::string OldScript =
    "; my flights\n[Notes]\nwho=me\n[Path Parameters]\nPathType=Flight\nControlPointCount=1\n"
    "Control Points1=1:2:3\nView Points1=4:5:6\nHeight=7\nMinHeight=8\nSpeed=Slow\n";

class FileFailures : public testing::Test {
protected:
    TestTerrain Terrain = TestTerrain::Ramp(40, 30);
    FakePrompts* Prompts = new FakePrompts;
    TCreatePath Dialog{Terrain.Info, Terrain.Heights.data(), std::unique_ptr<TUiPrompts>(Prompts)};
    QTemporaryDir Folder;

    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        ASSERT_TRUE(Dialog.ReadyForEditing());
        // A generated flight of six points: 90 frames at the default speed, some 8 kB of script.
        TPathModel& m = Dialog.Model();
        const int xs[] = {20, 300, 300, 20, 20, 160}, zs[] = {20, 20, 300, 300, 160, 160};
        for (int k = 0; k < 6; ++k) {
            m.PathBoxMouseDown(TMouseButton::Left, TShiftState{.Left = true}, xs[k], zs[k]);
            m.PathBoxMouseUp();
        }
        Dialog.GenerateClick();
        ASSERT_EQ(m.FLastFrame, 89);
        ASSERT_TRUE(Dialog.Save->isEnabled());
    }

    std::string Path(const char* name) const { return Folder.filePath(name).toStdString(); }

    // Saves into name; returns the messages that the save showed.
    std::vector<std::string> SaveTo(const std::string& name)
    {
        const size_t before = Prompts->Messages.size();
        Prompts->SaveAnswers.push_back(name);
        Dialog.Save->click();
        std::vector<std::string> shown;
        for (size_t i = before; i < Prompts->Messages.size(); ++i) shown.push_back(Prompts->Messages[i].Text);
        return shown;
    }

    std::vector<std::string> LoadFrom(const std::string& name)
    {
        const size_t before = Prompts->Messages.size();
        Prompts->OpenAnswers.push_back(name);
        Dialog.Load->click();
        std::vector<std::string> shown;
        for (size_t i = before; i < Prompts->Messages.size(); ++i) shown.push_back(Prompts->Messages[i].Text);
        return shown;
    }

    // The dialog still saves, and what it saved loads back.
    void ExpectStillUsable()
    {
        const TPathModel& m = Dialog.Model();
        const int count = m.FPointCount;
        const TPathPoint last = m.FControlPoints[count];
        const std::string fresh = Path("afterwards.srp");
        std::remove(fresh.c_str());
        EXPECT_TRUE(SaveTo(fresh).empty());
        EXPECT_TRUE(LoadFrom(fresh).empty());
        EXPECT_EQ(m.FPointCount, count);
        EXPECT_EQ(std::memcmp(&m.FControlPoints[count], &last, sizeof last), 0);
    }

    void ExpectOnlyOwnMessages()
    {
        for (const auto& message : Prompts->Messages) EXPECT_TRUE(IsOwnMessage(message.Text)) << message.Text;
    }

    // Nothing but the expected files is left in the folder (no half-written temporary file).
    void ExpectFolderHolds(const QStringList& names)
    {
        QStringList present = QDir(Folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        present.removeAll("afterwards.srp");
        present.sort();
        QStringList expected = names;
        expected.sort();
        EXPECT_EQ(present, expected);
    }
};

TEST_F(FileFailures, TargetsThatCannotBeWrittenKeepWhatWasThere)
{
    const std::string folder = Path("a folder.srp");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    WriteAll(folder + "/inside.txt", "kept");
    const std::string nowhere = Path("no such folder/flight.srp");
    const std::string readOnly = Path("read-only.srp");
    WriteAll(readOnly, OldScript);
    ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(readOnly), QFile::ReadOwner | QFile::ReadGroup));

    struct Case {
        const std::string& Name;
        bool NeedsNonRoot;
    } cases[] = {{folder, false}, {nowhere, false}, {readOnly, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.NeedsNonRoot && geteuid() == 0) continue;  // root writes any file
        EXPECT_EQ(SaveTo(c.Name), std::vector<std::string>{"Unable to write to " + c.Name});
    }
    EXPECT_EQ(ReadAll(folder + "/inside.txt"), "kept");
    EXPECT_EQ(ReadAll(readOnly), OldScript);
    if (geteuid() != 0) ExpectFolderHolds({"a folder.srp", "read-only.srp"});
    ExpectOnlyOwnMessages();
    ExpectStillUsable();
}

TEST_F(FileFailures, AFullDiskLeavesTheOldFileAsItWas)
{
    // The file-size limit stands in for a full disk: a write past it fails (EFBIG) instead of
    // ending the process.
    const std::string target = Path("flight.srp");
    WriteAll(target, OldScript);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;  // the script of 90 frames needs about twice that
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto shown = SaveTo(target);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(shown, std::vector<std::string>{"Unable to write to " + target});
    EXPECT_EQ(ReadAll(target), OldScript);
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
    WriteAll(target, big + OldScript.substr(OldScript.find("[Path Parameters]")));

    EXPECT_TRUE(LoadFrom(target).empty());
    EXPECT_EQ(Dialog.Model().FPointCount, 1);
    EXPECT_EQ(Dialog.HeightValue(), 7);

    EXPECT_TRUE(SaveTo(target).empty());
    const std::string after = ReadAll(target);
    ASSERT_GE(after.size(), big.size());
    EXPECT_EQ(after.compare(0, big.size(), big), 0) << "the user's section is kept byte for byte";
    EXPECT_NE(after.find("[Path Data]\nFRAME-0=", big.size()), std::string::npos);

    // 100 MB without a single line break reads as a file without entries.
    WriteAll(target, std::string(100u * 1024 * 1024, 'x'));
    EXPECT_EQ(LoadFrom(target), std::vector<std::string>{"Invalid Path"});
    ExpectOnlyOwnMessages();
    ExpectStillUsable();
}

TEST_F(FileFailures, NulBytesAndBytesThatAreNotUtf8AreKeptAndRead)
{
    // NUL and Latin-1 bytes in the user's section, in a comment and in the speed text.
    static const char notesBytes[] = "[Notes]\nwho=M\xfcller\0and more\n; caf\xe9\n";
    const std::string notes(notesBytes, sizeof notesBytes - 1);
    const std::string script = notes + "[Path Parameters]\nPathType=Flight\nControlPointCount=1\n"
                                       "Control Points1=1:2:3\nView Points1=4:5:6\nSpeed=Tr\xe8s lent\n";
    const std::string target = Path("bytes.srp");
    WriteAll(target, script);
    EXPECT_EQ(LoadFrom(target), std::vector<std::string>{});
    EXPECT_EQ(Dialog.Model().FPointCount, 1);
    EXPECT_EQ(Dialog.Model().FViewPoints[1].Z, 6.0f);

    EXPECT_TRUE(SaveTo(target).empty());
    const std::string after = ReadAll(target);
    EXPECT_EQ(after.compare(0, notes.size(), notes), 0) << "the user's bytes are kept";

    // A NUL inside a number: the conversion message, and the path loaded before stays as it was.
    static const char nulInNumber[] = "[Path Parameters]\nPathType=Flight\nControlPointCount=1\nControl Points1=9:8\0" "7:6\n";
    WriteAll(target, std::string(nulInNumber, sizeof nulInNumber - 1));
    const auto shown = LoadFrom(target);
    ASSERT_EQ(shown.size(), 1u);
    static const char message[] = "'8\0" "7' is not a valid floating point value";
    EXPECT_EQ(shown[0], std::string(message, sizeof message - 1));
    EXPECT_EQ(Dialog.Model().FControlPoints[1].X, 1.0f);
    ExpectOnlyOwnMessages();
    ExpectStillUsable();
}

}  // namespace
