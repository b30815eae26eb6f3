// Saving and loading animation scripts through the path model, on real files in a temporary folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "chart/xy_graph.h"
#include "dialog/path_model.h"
#include "flight/film_recipe.h"
#include "flight/terrain_record.h"
#include "grid/plan_mapping.h"
#include "support/model_harness.h"
#include "support/test_files.h"

namespace {

using namespace std::string_literals;

// The lines of a file, line ends removed.
std::vector<std::string> LinesOf(const std::string& bytes)
{
    // Cuts at '\n' alone: a '\r' before it stays on the line, and text after the last break counts
    // as a line too. "a\r\nb" gives "a\r" and "b".
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The keys of the entries of section name, in file order.
std::vector<std::string> KeysOf(const std::string& bytes, const std::string& section)
{
    std::vector<std::string> keys;
    // Entries above the first header belong to no section and are skipped. If the section appeared
    // twice, the keys of both would be listed, so a leftover copy makes a comparison with the
    // expected list fail.
    bool inside = false;
    for (const std::string& line : LinesOf(bytes)) {
        if (!line.empty() && line.front() == '[') {
            // The header must match exactly, capitals included, and any other line starting with
            // '[' ends the section.
            inside = line == "[" + section + "]";
            continue;
        }
        // A line without '=' comes back whole, since find then gives npos. Stray text inside a
        // section therefore shows up as an unexpected key.
        if (inside) keys.push_back(line.substr(0, line.find('=')));
    }
    return keys;
}

// Takes the first line that starts with the key and '=', whatever section it is in. Requiring the
// '=' keeps "Control Points1" from matching "Control Points10=...", and starting at position 0
// keeps "Height" from matching "MinHeight=...". An absent entry gives "<missing>", which tells it
// apart from an entry with an empty value.
std::string ValueOf(const std::string& bytes, const std::string& key)
{
    for (const std::string& line : LinesOf(bytes))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "<missing>";
}

// An empty piece between two colons is kept, so "1::2" gives three fields, but nothing is added
// after a closing colon: "1:2:" gives two.
std::vector<std::string> Fields(const std::string& value)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(value);
    while (std::getline(in, field, ':')) fields.push_back(field);
    return fields;
}

// Compares exactly, without a tolerance: a coordinate must survive the way through decimal text as
// the very same single.
bool SamePoint(const TPathPoint& a, const TPathPoint& b)
{
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

// A "FRAME-m" value: the frame's six numbers, each reading back as its single, then 0:0:0.
void ExpectFieldsReadBack(const std::string& value, const TScriptFrame& frame)
{
    const std::vector<std::string> f = Fields(value);
    // Guards the indexing below. A fatal assertion leaves only this helper, so the calling test
    // goes on with its next frame.
    ASSERT_EQ(f.size(), 9u) << value;
    // The order is that of the file: camera X, Y, Z in fields 0 to 2, target X, Y, Z in fields 3
    // to 5. The text is parsed as a double and then narrowed, so what counts is the single it
    // stands for and not how many digits were written.
    const float stored[6] = {frame.CameraX, frame.CameraY, frame.CameraZ, frame.TargetX, frame.TargetY, frame.TargetZ};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(static_cast<float>(std::strtod(f[k].c_str(), nullptr)), stored[k]) << value << " field " << k;
    EXPECT_EQ(f[6] + f[7] + f[8], "000") << value;
}

// The test framework builds a new fixture for each test, so every test starts with its own model,
// fakes and empty folder. The folder goes away with Dir, and nothing written by one test can be
// seen by another.
struct ScriptFileTest : ::testing::Test, ModelHarness<RecordingCanvas> {
    QTemporaryDir Dir;

    ScriptFileTest() : ModelHarness(TestTerrain::Ramp(8, 8, 100.0f), 320, 320) {}

    // A fatal failure here keeps the test body from running, so the tests may rely on the folder
    // and on a created form.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(Model.FormCreate());
    }

    std::string PathOf(const std::string& name) const
    {
        return Dir.filePath(QString::fromStdString(name)).toStdString();
    }

    // Loads a script whose "Path Parameters" section holds the given entry lines.
    void LoadParameters(const std::string& entries)
    {
        // Each call overwrites the same file, which lets a test load many variants in a loop.
        // Messages are not cleared here: a test that counts them after several loads must empty
        // Prompts.Messages itself.
        const std::string path = PathOf("in.srp");
        WriteBytes(path, "[Path Parameters]\n" + entries);
        Model.LoadScript(path);
    }
};

// --- saving ---

TEST_F(ScriptFileTest, SavesEntriesInOrderForTwoPoints)
{
    // Two pairs are the fewest that show the order of the point entries: all control points first,
    // then all view points, not pair by pair.
    SetPoints({{10, 200, 20}, {30, 210, 40}}, {{11, 190, 21}, {31, 195, 41}});
    ASSERT_EQ(Model.LastFrame(), 0);  // no generation yet: frame 0 only
    const std::string path = PathOf("two.srp");
    Model.SaveScript(path);
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(KeysOf(bytes, "Path Parameters"),
              (std::vector<std::string>{"PathType", "ControlPointCount", "Control Points1", "Control Points2",
                                        "View Points1", "View Points2", "Height", "MinHeight", "Speed"}));
    EXPECT_EQ(KeysOf(bytes, "Path Data"), std::vector<std::string>{"FRAME-0"});
    EXPECT_EQ(LinesOf(bytes).front(), "[Path Parameters]");
    EXPECT_TRUE(Prompts.Messages.empty());
}

TEST_F(ScriptFileTest, SavedFileMatchesTheCheckedInScriptByteForByte)
{
    // These singles are hard to write as decimals: 123.4 and 0.1 have no exact binary form,
    // 2048.000244140625 is the next single above 2048 (a step of 2 to the power -12), and the
    // powers of two range from 2 to the -14 up to 2 to the 50. The points, and the settings below,
    // must agree with the checked-in script, because the comparison covers its whole first
    // section.
    SetPoints({{40, 620.5f, 52}, {123.4f, 0.1f, 0x1p-14f}, {300.25f, 2048.000244140625f, 17}, {320, 0x1p50f, 0x1p-13f}},
              {{41, 600, 53}, {124.5f, 580.75f, 61}, {299, 610, 18}, {319.5f, 1000, 1}});
    Controls.Height = 500;
    Controls.MinHeight = 25;
    Controls.Speed = "Fast";
    Model.GenerateFlight();
    ASSERT_EQ(Model.LastFrame(), 19);
    const std::string path = PathOf("exact.srp");
    Model.SaveScript(path);
    // "Path Parameters" as checked in, byte for byte (the codec's tests write its frames too); the
    // frames of the generation after it, each number reading back as the frame's single.
    const std::string bytes = ReadBytes(path),
                      checkedIn = ReadBytes(CORVANE_SOURCE_DIR "/tests/data/flight_4_points.srp");
    // The position is that of the '[', so everything before it, the last line end included,
    // belongs to the compared part. Without the assertion a missing section would make substr take
    // the whole file.
    const size_t data = bytes.find("[Path Data]\n");
    ASSERT_NE(data, std::string::npos);
    EXPECT_EQ(bytes.substr(0, data), checkedIn.substr(0, checkedIn.find("[Path Data]\n")));
    const std::vector<std::string> keys = KeysOf(bytes, "Path Data");
    // Frames count from 0, so a last frame of 19 means 20 entries.
    ASSERT_EQ(keys.size(), 20u);
    for (int m = 0; m < 20; ++m) {
        EXPECT_EQ(keys[m], "FRAME-" + std::to_string(m));
        ExpectFieldsReadBack(ValueOf(bytes, keys[m]), Model.Frames()[m]);
    }
}

TEST_F(ScriptFileTest, NoPathDataAfterAFlightWithoutFrames)
{
    SetPoints({{10, 200, 20}, {30, 210, 40}, {50, 220, 60}}, {{11, 190, 21}, {31, 195, 41}, {51, 200, 61}});
    Controls.Speed = "Moderate";
    Model.GeneratePath();  // three points make no span: FLastFrame -1
    ASSERT_EQ(Model.LastFrame(), -1);
    const std::string path = PathOf("three.srp");
    Model.SaveScript(path);
    const std::string bytes = ReadBytes(path);
    // The header itself must be absent, not just its entries, while the points are still saved
    // with their count of 3.
    EXPECT_EQ(bytes.find("[Path Data]"), std::string::npos);
    EXPECT_EQ(bytes.find("FRAME-"), std::string::npos);
    EXPECT_EQ(ValueOf(bytes, "ControlPointCount"), "3");
}

TEST_F(ScriptFileTest, OutPanoramaWritesFrames0To121WithTargetYMinusOne)
{
    SetPath(ptOutPanorama, {{160, 0, 96}}, {{170, 0, 100}});
    Model.GeneratePath();
    ASSERT_EQ(Model.LastFrame(), 121);
    const std::string path = PathOf("pano.srp");
    Model.SaveScript(path);
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(ValueOf(bytes, "PathType"), "OutPanorama");
    const std::vector<std::string> keys = KeysOf(bytes, "Path Data");
    ASSERT_EQ(keys.size(), 122u);
    // Field 4 is the target's Y, as the three camera numbers come first. It is compared as text,
    // so "-1.0" would fail here although it reads back as the same single.
    for (int m = 0; m <= 121; ++m) {
        EXPECT_EQ(keys[m], "FRAME-" + std::to_string(m));
        const std::vector<std::string> f = Fields(ValueOf(bytes, keys[m]));
        ASSERT_EQ(f.size(), 9u) << keys[m];
        EXPECT_EQ(f[4], "-1") << keys[m];
        EXPECT_EQ(f[6] + f[7] + f[8], "000") << keys[m];
        ExpectFieldsReadBack(ValueOf(bytes, keys[m]), Model.Frames()[m]);
    }
}

TEST_F(ScriptFileTest, SavingTwiceKeepsOneCopyOfEachEntryAndEveryOtherLine)
{
    const std::string path = PathOf("shared.srp");
    // Everything outside the two path sections has to survive unchanged: the comment, the blank
    // after "35", the line without '=', the empty line and the CRLF line ends.
    const std::string head = "; notes of the user\r\n[Camera]\r\nLens = 35 \r\nfree text without equals\r\n\r\n";
    const std::string tail = "[Tail]\r\nt=1\r\n";
    // The old section has its name in small letters and stands between the user's sections. It
    // must still be recognised as the path's own, or "Old=1" and the first PathType would remain
    // in the file. FRAME-7 has to go as well, though the new save writes no frame of that number.
    WriteBytes(path, head + "[path parameters]\r\nPathType=InPanorama\r\nOld=1\r\n[Path Data]\r\nFRAME-7=1\r\n" + tail);

    SetPoints({{10, 200, 20}}, {{11, 190, 21}});
    ASSERT_EQ(Model.LastFrame(), 0);  // no generation yet: frame 0, zeros
    Model.SaveScript(path);
    Model.SaveScript(path);

    // The user's sections close up and the path's sections follow at the end, with the CRLF line
    // ends the file already had. Comparing after two saves also shows that the second adds no copy
    // and no extra blank line.
    const std::string expected = head + tail +
                                 "[Path Parameters]\r\nPathType=Flight\r\nControlPointCount=1\r\n"
                                 "Control Points1=10:200:20\r\nView Points1=11:190:21\r\n"
                                 "Height=500\r\nMinHeight=0\r\nSpeed=Moderate\r\n"
                                 "[Path Data]\r\nFRAME-0=0:0:0:0:0:0:0:0:0\r\n";
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_TRUE(Prompts.Messages.empty());
}

TEST_F(ScriptFileTest, ALineBreakInTheSpeedTextInjectsNoEntry)
{
    // Holds both a bare '\n' and a "\r\n", followed by text that would read as a header and an
    // entry if it began a line.
    Controls.Speed = "Fast\n[Path Data]\r\nFRAME-99=1";
    Model.GenerateFlight();  // no points: no frames, so no "Path Data" of its own
    ASSERT_EQ(Model.LastFrame(), -1);
    const std::string path = PathOf("speed.srp");
    Model.SaveScript(path);
    const std::string bytes = ReadBytes(path);
    // Only the line break characters are dropped, and the rest of the text stays joined on the one
    // Speed line.
    EXPECT_EQ(ValueOf(bytes, "Speed"), "Fast[Path Data]FRAME-99=1");
    // The search includes the '\n' because "[Path Data]" does occur inside the Speed value. Only
    // one at the start of a line would be a section.
    EXPECT_EQ(bytes.find("\n[Path Data]"), std::string::npos);
}

// Children of the failing-save test report through their exit code.
enum ChildResult { ChildRightMessage = 0, ChildNoMessage = 1, ChildWrongMessage = 2 };

TEST_F(ScriptFileTest, AFailedSaveLeavesTheOldFileAsItWas)
{
    // A long script: 32 points at "Very Slow" fill all 721 frames.
    std::vector<TPathPoint> points;
    // The points run diagonally over the plan: i = 0 gives (5, 200, 300) and i = 31 gives (284,
    // 231, 52).
    for (int i = 0; i < MaxPathPoints; ++i) points.push_back({5.0f + 9 * i, 200.0f + i, 300.0f - 8 * i});
    SetPoints(points, points);
    Controls.Speed = "Very Slow";
    Model.GenerateFlight();
    ASSERT_EQ(Model.LastFrame(), LastFrameIndex);

    // A file-size limit stops the write part way, also for root.
    const std::string path = PathOf("old.srp");
    const std::string old = "[Path Parameters]\nPathType=Flight\nControlPointCount=0\n[Mine]\nkeep=1\n";
    WriteBytes(path, old);
    // The limit applies to a whole process, so the save runs in a child and the parent can go on
    // writing files without it. The child has a copy of the model with its frames, but works on
    // the same folder on disk.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // By default this signal ends the process. Ignored, it lets the write fail with an error
        // that SaveScript can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes are too few for this script: even the shortest frame line,
        // "FRAME-0=0:0:0:0:0:0:0:0:0" with its line end, takes 26 bytes, and 721 of those make
        // 18746.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        Model.SaveScript(path);
        int result = ChildNoMessage;
        if (Prompts.Messages.size() == 1)
            result = Prompts.Messages[0].Text == "Unable to write to " + path &&
                             Prompts.Messages[0].Icon == TMessageIcon::Error
                         ? ChildRightMessage
                         : ChildWrongMessage;
        // Leaves at once, without returning to the test framework. A normal return would run the
        // rest of the test twice and destroy the child's copy of Dir, which would remove the
        // folder while the parent still needs it.
        _exit(result);
    }
    int status = 0;
    // The parent must wait before it looks at the folder, since until then the child may still be
    // writing.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended by itself. A child killed by a signal
    // fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ChildRightMessage);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"old.srp"});  // no half-written file beside it

    // Targets that cannot be written at all: below a regular file, or a folder in the file's place.
    WriteBytes(PathOf("plain"), "x");
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder.srp"));
    // The first target cannot be opened because one of its parent folders is a plain file, the
    // second because its name is taken by a folder. Both must give the same message as the write
    // that stopped part way.
    for (const std::string& target : {PathOf("plain/script.srp"), PathOf("folder.srp")}) {
        Prompts.Messages.clear();
        Model.SaveScript(target);
        ASSERT_EQ(Prompts.Messages.size(), 1u) << target;
        EXPECT_EQ(Prompts.Messages[0].Text, "Unable to write to " + target);
        EXPECT_EQ(Prompts.Messages[0].Icon, TMessageIcon::Error);
    }
    EXPECT_EQ(ReadBytes(PathOf("plain")), "x");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(PathOf("folder.srp"))).isDir());
}

TEST_F(ScriptFileTest, AReadOnlyFileIsNotReplaced)
{
    // File permissions do not hold root back, so the save would succeed there.
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    const std::string path = PathOf("locked.srp");
    WriteBytes(path, "[Path Parameters]\nPathType=Flight\n");
    // Only the file is locked. The folder stays writable, so a new file could still be moved into
    // the old one's place; the file's own permission has to decide.
    ASSERT_TRUE(
        QFile::setPermissions(QString::fromStdString(path), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    Model.SaveScript(path);
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "Unable to write to " + path);
    EXPECT_EQ(ReadBytes(path), "[Path Parameters]\nPathType=Flight\n");
}

TEST_F(ScriptFileTest, SaveAndLoadClickUseTheFileDialogsAndCancelDoesNothing)
{
    Model.SaveClick();  // cancelled: empty answer queues
    Model.LoadClick();
    EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(Controls.Repaints, 0);

    const std::string path = PathOf("clicked.srp");
    SetPath(ptOutPanorama, {{10, 200, 20}}, {{11, 190, 21}});
    Prompts.SaveAnswers.push_back(path);
    Model.SaveClick();
    EXPECT_EQ(ValueOf(ReadBytes(path), "PathType"), "OutPanorama");

    // Empties the path and changes its type, so that what is checked after the load can only have
    // come from the file.
    SetPath(ptFlight, {}, {});
    Prompts.OpenAnswers.push_back(path);
    Model.LoadClick();
    EXPECT_EQ(Model.PathType(), ptOutPanorama);
    EXPECT_EQ(Model.PointCount(), 1);
    // Counts over the whole test: the cancelled dialogs and the save ask for no repaint, the one
    // load asks for one.
    EXPECT_EQ(Controls.Repaints, 1);
}

// --- loading ---

TEST_F(ScriptFileTest, PointValuesAreCutAtColonsAndTrimmed)
{
    // In order: blanks around the pieces, an empty piece that is skipped, a fourth number that is
    // ignored, an exponent and a decimal comma (7,25 reads as 7.25), and a long decimal that
    // rounds to the single 123.4.
    const std::pair<std::string, TPathPoint> cases[] = {
        {" 1.5 : 2 :3", {1.5f, 2, 3}},
        {"1::2:3", {1, 2, 3}},
        {"1:2:3:4", {1, 2, 3}},
        {"-0.5:1e2:7,25", {-0.5f, 100, 7.25f}},
        {"123.400001525879:0:0", {123.4f, 0, 0}},
    };
    for (const auto& [value, expected] : cases) {
        // The value under test is the second point, behind a valid first one, and is read back at
        // index 2: the points of the model count from 1.
        LoadParameters("PathType=Flight\nControlPointCount=2\nControl Points1=9:9:9\nControl Points2=" + value + "\n");
        EXPECT_TRUE(SamePoint(Model.ControlPoints()[2], expected)) << value;
        EXPECT_TRUE(Prompts.Messages.empty()) << value;
    }
}

TEST_F(ScriptFileTest, MissingPointEntriesGiveZeroAndLoadingGoesOn)
{
    // Leaves (5, 5, 5) in the fourth place. The script counts five points but lists three, so the
    // fourth must be overwritten with zeros and not keep its old value.
    SetPoints({{}, {}, {}, {5, 5, 5}}, {});
    LoadParameters("PathType=Flight\nControlPointCount=5\nControl Points1=1:2:3\nControl Points2=4:5:6\n"
                   "Control Points3=7:8:9\nHeight=300\n");
    EXPECT_EQ(Model.PointCount(), 5);
    EXPECT_TRUE(SamePoint(Model.ControlPoints()[3], {7, 8, 9}));
    EXPECT_TRUE(SamePoint(Model.ControlPoints()[4], {0, 0, 0}));
    EXPECT_TRUE(SamePoint(Model.ControlPoints()[5], {0, 0, 0}));
    EXPECT_TRUE(SamePoint(Model.ViewPoints()[1], {0, 0, 0}));
    EXPECT_EQ(Controls.Height, 300);
    EXPECT_TRUE(Controls.Generate);
}

TEST_F(ScriptFileTest, HeightsReadAsIntegersWithinTheSpinLimits)
{
    // Text that is no whole number gives 0 ("500.5", "1E3", empty), hexadecimal is read after "0x"
    // or "$" (1F4 is 500), and whole numbers are held to 0 to 9999, so 12000 becomes 9999 and -5
    // becomes 0.
    const std::tuple<std::string, int> cases[] = {
        {"500.5", 0}, {"0x1F4", 500}, {"$1F4", 500}, {"12000", 9999}, {"-5", 0}, {"", 0}, {" 42 ", 42}, {"1E3", 0},
    };
    for (const auto& [text, expected] : cases) {
        // 7 is none of the expected results, so a height that the load leaves alone is noticed.
        Controls.Height = 7;
        Controls.MinHeight = 7;
        LoadParameters("PathType=Flight\nHeight=" + text + "\nMinHeight=" + text + "\n");
        EXPECT_EQ(Controls.Height, expected) << text;
        EXPECT_EQ(Controls.MinHeight, expected) << text;
    }
}

TEST_F(ScriptFileTest, AnUnknownPathTypeOrMissingFileIsAnInvalidPathAndChangesNothing)
{
    SetPath(ptOutPanorama, {{10, 200, 20}}, {{11, 190, 21}});
    // The type's name must match in full and in its capitals. The fourth case has no PathType
    // entry at all, which is treated like an unknown one.
    const std::string cases[] = {"PathType=flight\n", "PathType=FLIGHT\n", "PathType=\n", "ControlPointCount=3\n",
                                 "PathType=Flightx\n"};
    for (const std::string& entries : cases) {
        Prompts.Messages.clear();
        // The entries after the type are valid and differ from the current state, so any of them
        // taken over before the type is rejected would show in the checks at the end.
        LoadParameters(entries + "ControlPointCount=3\nControl Points1=1:1:1\nHeight=7\nSpeed=Fast\n");
        ASSERT_EQ(Prompts.Messages.size(), 1u) << entries;
        EXPECT_EQ(Prompts.Messages[0].Text, "Invalid Path");
        EXPECT_EQ(Prompts.Messages[0].Icon, TMessageIcon::Error);
        EXPECT_EQ(Prompts.Messages[0].Detail, "File: " + PathOf("in.srp") + "\nEntry: PathType");
        EXPECT_EQ(Controls.Repaints, 0);  // the plan view keeps what it shows
    }
    Prompts.Messages.clear();
    Model.LoadScript(PathOf("does-not-exist.srp"));
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "Invalid Path");
    // For a file that cannot be read the detail gives the system's reason in place of an entry
    // name.
    EXPECT_EQ(Prompts.Messages[0].Detail,
              "File: " + PathOf("does-not-exist.srp") + "\nReason: No such file or directory");

    EXPECT_EQ(Model.PathType(), ptOutPanorama);
    EXPECT_EQ(Model.PointCount(), 1);
    EXPECT_TRUE(SamePoint(Model.ControlPoints()[1], {10, 200, 20}));
    EXPECT_EQ(Controls.Height, 500);
    EXPECT_EQ(Controls.Speed, "Moderate");
}

TEST_F(ScriptFileTest, GenerateIsEnabledByTypeAndCountButNeverDisabled)
{
    struct Case {
        const char* Type;
        int Count;
        bool Before;
        bool After;
    };
    // A panorama needs one point and a flight four. The pair of cases with three flight points
    // shows the rule: too few points leave the button as it was, off or on. The scripts list no
    // points, as missing ones read as zeros and the count alone decides.
    const Case cases[] = {
        {"OutPanorama", 1, false, true}, {"InPanorama", 1, false, true}, {"OutPanorama", 0, false, false},
        {"Flight", 3, false, false},     {"Flight", 3, true, true},      {"Flight", 4, false, true},
    };
    for (const Case& c : cases) {
        Controls.Generate = c.Before;
        LoadParameters("PathType="s + c.Type + "\nControlPointCount=" + std::to_string(c.Count) + "\n");
        EXPECT_EQ(Controls.Generate, c.After) << c.Type << " " << c.Count;
    }
}

TEST_F(ScriptFileTest, SpeedIsTheEntryTextOrModerate)
{
    // Starts from another speed, so that "Moderate" must come from the load.
    Controls.Speed = "Fast";
    LoadParameters("PathType=Flight\n");
    EXPECT_EQ(Controls.Speed, "Moderate");
    // Blanks at the ends are cut and the one inside is kept; a text that names no known speed is
    // taken as it is. An entry that is present but empty, as in the last load, gives an empty text
    // and not the default.
    LoadParameters("PathType=Flight\nSpeed=  Warp 9  \n");
    EXPECT_EQ(Controls.Speed, "Warp 9");
    LoadParameters("PathType=Flight\nSpeed=\n");
    EXPECT_EQ(Controls.Speed, "");
}

TEST_F(ScriptFileTest, ACountOfZeroOrNoneReadsNoPointButTheSettings)
{
    // Zero, no entry and a text that is no number all count as 0. The listed point is then ignored
    // and (5, 5, 5) stays in its place, beyond the points in use, while the heights and the speed
    // are still read.
    for (const std::string count : {"ControlPointCount=0\n", "", "ControlPointCount=abc\n"}) {
        SetPoints({{5, 5, 5}}, {});
        Controls.Height = 1;
        LoadParameters("PathType=Flight\n" + count + "Control Points1=1:2:3\nHeight=250\nMinHeight=20\nSpeed=Slow\n");
        EXPECT_EQ(Model.PointCount(), 0) << count;
        EXPECT_TRUE(SamePoint(Model.ControlPoints()[1], {5, 5, 5})) << count;
        EXPECT_EQ(Controls.Height, 250) << count;
        EXPECT_EQ(Controls.MinHeight, 20) << count;
        EXPECT_EQ(Controls.Speed, "Slow") << count;
        EXPECT_TRUE(Prompts.Messages.empty()) << count;
    }
}

TEST_F(ScriptFileTest, ABrokenScriptChangesNothingAndShowsOneMessage)
{
    // All 40 entries are valid by themselves, so only the count can be what the load rejects.
    std::string above32 = "PathType=Flight\nControlPointCount=40\n";
    for (int n = 1; n <= 40; ++n) above32 += "Control Points" + std::to_string(n) + "=" + std::to_string(n) + ":0:0\n";
    above32 += "View Points1=7:7:7\nHeight=250\n";
    struct Case {
        std::string Entries;
        std::string Message;
        std::string Entry;
    };
    // Each script also holds valid entries that differ from the current state, before or after the
    // broken one, so a load that applied values as it read them would be caught. An entry with an
    // empty value is an error, unlike an absent one, which reads as zeros.
    const Case cases[] = {
        {"PathType=OutPanorama\nControlPointCount=4\nControl Points1=1:2:3\nControl Points2=1:2\nHeight=250\n",
         "'1:2' holds fewer than three numbers X:Y:Z", "Control Points2"},
        {"PathType=OutPanorama\nControlPointCount=4\nControl Points1=1:2:3\nControl Points2=\nHeight=250\n",
         "'' holds fewer than three numbers X:Y:Z", "Control Points2"},
        {"PathType=OutPanorama\nControlPointCount=4\nControl Points1=1:2:3\nControl Points2=5\nHeight=250\n",
         "'5' holds fewer than three numbers X:Y:Z", "Control Points2"},
        {"PathType=Flight\nControlPointCount=1\nControl Points1=1:2:3\nView Points1=4:x5:6\nHeight=250\n",
         "'x5' is not a valid floating point value", "View Points1"},
        {above32, "'ControlPointCount' 40 is above the limit of 32 points", "ControlPointCount"},
        {"PathType=InPanorama\nControlPointCount=-3\nHeight=250\n", "'ControlPointCount' -3 is below 0",
         "ControlPointCount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        // Three pairs in use and a 32nd entry beyond them, left over from a script of 32.
        std::vector<TPathPoint> control(MaxPathPoints), view(MaxPathPoints);
        // Index 31 of the vector becomes point 32 of the model. The second SetPath lowers the
        // count to three but leaves this point in place, where a load that cleared or filled the
        // arrays too early would change it.
        control[31] = {6, 6, 6};
        SetPath(ptFlight, control, view);
        SetPath(ptFlight, {{10, 200, 20}, {9, 9, 9}, {30, 210, 40}}, {{8, 8, 8}, {31, 195, 41}, {51, 200, 61}});
        Controls.Height = 1;
        Controls.Generate = false;
        Prompts.Messages.clear();
        // Compared as a difference, since the counter runs on through all the cases.
        const int repaints = Controls.Repaints;
        LoadParameters(c.Entries);

        EXPECT_EQ(Model.PathType(), ptFlight);
        EXPECT_EQ(Model.PointCount(), 3);
        EXPECT_TRUE(SamePoint(Model.ControlPoints()[1], {10, 200, 20}));
        EXPECT_TRUE(SamePoint(Model.ControlPoints()[2], {9, 9, 9}));
        EXPECT_TRUE(SamePoint(Model.ControlPoints()[32], {6, 6, 6}));
        EXPECT_TRUE(SamePoint(Model.ViewPoints()[1], {8, 8, 8}));
        EXPECT_EQ(Controls.Height, 1);
        EXPECT_FALSE(Controls.Generate);
        ASSERT_EQ(Prompts.Messages.size(), 1u);
        EXPECT_EQ(Prompts.Messages[0].Text, c.Message);
        EXPECT_EQ(Prompts.Messages[0].Icon, TMessageIcon::Error);
        EXPECT_EQ(Prompts.Messages[0].Detail, "File: " + PathOf("in.srp") + "\nEntry: " + c.Entry);
        EXPECT_EQ(Controls.Repaints, repaints);
    }
}

TEST_F(ScriptFileTest, ACrlfScriptLoads)
{
    // The '\r' must not reach the values: it follows the last number of both points, the height
    // and the text of the speed.
    WriteBytes(PathOf("crlf.srp"), "[Path Parameters]\r\nPathType=Flight\r\nControlPointCount=1\r\n"
                                   "Control Points1=1.5:2:3\r\nView Points1=4:5:6.25\r\nHeight=321\r\nSpeed=Slow\r\n");
    Prompts.Messages.clear();
    Model.LoadScript(PathOf("crlf.srp"));
    EXPECT_TRUE(Prompts.Messages.empty());
    EXPECT_TRUE(SamePoint(Model.ViewPoints()[1], {4, 5, 6.25f}));
    EXPECT_EQ(Controls.Height, 321);
    EXPECT_EQ(Controls.Speed, "Slow");
}

TEST_F(ScriptFileTest, BytesThatAreNoTextLoadWithoutHarm)
{
    const std::string path = PathOf("bytes.srp");
    // The s suffix keeps the NUL bytes; as a plain literal the text would end at the first one.
    // "\000" uses up the three digits an octal escape may have, so the 2 after it is a character
    // of its own. The first line stands before any section and is passed over.
    WriteBytes(path, "\xff\xfe\0garbage\n[Path Parameters]\nPathType=Flight\nControlPointCount=1\n"
                     "Control Points1=1:\0002\t:3\nSpeed=F\xe4st\0x\n"s);
    Model.LoadScript(path);
    EXPECT_TRUE(Prompts.Messages.empty());
    EXPECT_TRUE(SamePoint(Model.ControlPoints()[1], {1, 2, 3}));  // NUL and tab trimmed off the piece
    EXPECT_EQ(Controls.Speed, "F\xe4st\0x"s);                     // kept byte for byte

    // A single byte that is no digit in the middle number makes the load fail. The point of the
    // load before must stay, and the message quotes the byte unchanged.
    WriteBytes(path, "[Path Parameters]\nPathType=Flight\nControlPointCount=1\nControl Points1=7:\x80:3\n");
    Model.LoadScript(path);
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_TRUE(SamePoint(Model.ControlPoints()[1], {1, 2, 3}));
    EXPECT_EQ(Prompts.Messages[0].Text, "'\x80' is not a valid floating point value");
    EXPECT_EQ(Controls.Repaints, 1);  // the first load's; the failed one leaves the plan view alone
}

TEST_F(ScriptFileTest, LoadingLeavesFramesAndEditorStateUnchanged)
{
    // Frames of a flight, pair 2 grabbed by a camera press and then by a target press (neither
    // released), and a third point that the script does not reach.
    SetPoints({{10, 0, 10}, {60, 0, 10}, {33, 33, 33}, {90, 0, 90}},
              {{10, 0, 10}, {60, 0, 10}, {33, 33, 33}, {90, 0, 90}});
    Controls.Speed = "Very Fast";
    Model.GenerateFlight();
    ASSERT_EQ(Model.LastFrame(), 9);
    // Pair 2 has both its points at X 60, Z 10, so both presses hit it: the left button takes the
    // camera point, the right one the target.
    Model.PathBoxMouseDown(TMouseButton::Left, TShiftState{.Left = true}, 60, 10);
    Model.PathBoxMouseDown(TMouseButton::Right, TShiftState{.Right = true}, 60, 10);
    ASSERT_EQ(Model.Selected(), 2);
    // Copies the whole buffer, the places after the last frame included, because the load may not
    // touch those either. The comparison below is by bytes and so also sees a changed sign of
    // zero.
    const std::vector<TScriptFrame> frames(Model.Frames(), Model.Frames() + FrameCapacity);
    Canvas.Figures.clear();
    Controls.Save = true;
    Graph.AddPoint(1, 0.0, 10.0);
    LoadParameters("PathType=OutPanorama\nControlPointCount=2\nControl Points1=1:2:3\nControl Points2=4:5:6\n"
                   "View Points1=1:1:1\nView Points2=2:2:2\n");
    EXPECT_EQ(Model.LastFrame(), 9);
    for (int m = 0; m < FrameCapacity; ++m)
        ASSERT_EQ(std::memcmp(&Model.Frames()[m], &frames[m], sizeof frames[m]), 0) << m;
    EXPECT_EQ(Model.Selected(), 2);
    // The limits stay those of a flight, although the loaded path is a panorama.
    EXPECT_EQ(Model.MaxPoints(), 32);
    EXPECT_EQ(Model.MinPoints(), 4);
    EXPECT_TRUE(SamePoint(Model.ControlPoints()[3], {33, 33, 33}));
    EXPECT_TRUE(Controls.Save);
    EXPECT_EQ(Graph.Points(1).size(), 1u);
    EXPECT_TRUE(Canvas.Figures.empty());  // nothing generated or drawn

    // A save right after writes the loaded path with the frames of before.
    const std::string path = PathOf("after-load.srp");
    // The file now mixes two sources: the points come from the loaded script, the ten frames (0 to
    // 9) from the flight generated before it.
    Model.SaveScript(path);
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(ValueOf(bytes, "Control Points2"), "4:5:6");
    EXPECT_EQ(KeysOf(bytes, "Path Data").size(), 10u);
    ExpectFieldsReadBack(ValueOf(bytes, "FRAME-1"), frames[1]);

    // The target press of before the load is still under way: a move carries view point 2 alone.
    Model.PathBoxMouseMove(50, 20);
    EXPECT_EQ(Model.ViewPoints()[2].X, 50.0f);
    EXPECT_EQ(Model.ViewPoints()[2].Z, 20.0f);
    EXPECT_TRUE(SamePoint(Model.ControlPoints()[2], {4, 5, 6}));
}

TEST_F(ScriptFileTest, AGeneratedFlightRoundTrips)
{
    // Awkward singles: thirds, tiny and large values, negatives.
    std::vector<TPathPoint> control, view;
    // For i = 6 the control point is about (94, 300.857, 12.2) and the view point about (0.006,
    // -7407.407, 1.98e8). The view's Z lies above 2 to the power 24, where singles no longer hold
    // every whole number.
    for (int i = 1; i <= 6; ++i) {
        control.push_back({static_cast<float>(i * 47.0 / 3.0), static_cast<float>(300.0 + i / 7.0),
                           static_cast<float>(320.0 - i * 51.3)});
        view.push_back(
            {static_cast<float>(i * 1e-3), static_cast<float>(-i * 1234.5678), static_cast<float>(i * 3.3e7)});
    }
    SetPoints(control, view);
    Controls.Height = 420;
    Controls.MinHeight = 380;
    Controls.Speed = "Very Fast";
    Model.GeneratePath();
    ASSERT_GT(Model.LastFrame(), 0);
    const std::string first = PathOf("first.srp");
    Model.SaveScript(first);

    // A fresh dialog loads it, generates again and saves the same file.
    FakeControls controls2;
    FakePrompts prompts2;
    RecordingCanvas canvas2;
    TXYGraph graph2;
    TPathModel model2(Grid, controls2, canvas2, graph2, prompts2);
    ASSERT_TRUE(model2.FormCreate());
    model2.LoadScript(first);
    EXPECT_TRUE(prompts2.Messages.empty());
    ASSERT_EQ(model2.PointCount(), 6);
    for (int n = 1; n <= 6; ++n) {
        EXPECT_TRUE(SamePoint(model2.ControlPoints()[n], control[n - 1])) << n;
        EXPECT_TRUE(SamePoint(model2.ViewPoints()[n], view[n - 1])) << n;
    }
    EXPECT_EQ(controls2.Height, 420);
    EXPECT_EQ(controls2.MinHeight, 380);
    EXPECT_EQ(controls2.Speed, "Very Fast");
    EXPECT_TRUE(controls2.Generate);
    model2.GeneratePath();
    const std::string second = PathOf("second.srp");
    model2.SaveScript(second);
    // Equal bytes need two things at once: the text gives back every single exactly, and the
    // generation gives the same frames for the same input.
    EXPECT_EQ(ReadBytes(second), ReadBytes(first));
}

// A script as `terrain-host film --save` leaves it: the film's recipe and the terrain's record after
// the frames. The dialog loads it, generates a new flight and saves over it: both sections are still
// there, entry for entry, and read as they did.
TEST_F(ScriptFileTest, TheFilmRecipeAndTheTerrainRecordSurviveLoadAndSave)
{
    const std::string path = PathOf("film.srp");
    const std::string kept = "[Terrain]\nFile=../dem/hill.tif\nOptions=--max-size 2048\nCells=2048x1536\n"
                             "Bounds=0 -46080 61440 0\nSpatialReference=PROJCS[\"x\",UNIT[\"metre\",1]]\n"
                             "Checksum=0123456789abcdef\n"
                             "[Film]\nspeed=100\nfps=30\nease=3\nterrain-follow=150\nsize=1920x1080\n"
                             "colours=natural\nsun-at=2024-06-21 09:30\ndrape=maps/ortho.tif\nno-shadows=yes\n";
    WriteBytes(path, "[Path Parameters]\nPathType=Flight\nControlPointCount=4\nControl Points1=10:200:20\n"
                     "Control Points2=100:200:40\nControl Points3=200:200:100\nControl Points4=300:200:200\n"
                     "View Points1=20:100:20\nView Points2=110:100:40\nView Points3=210:100:100\n"
                     "View Points4=310:100:200\nHeight=500\nMinHeight=0\nSpeed=Fast\n"
                     "[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\n" +
                         kept);
    // Both sections are read before the dialog touches the file, to have something to compare with
    // afterwards. The nine entries are those listed under [Film] above.
    const std::vector<TRecipeEntry> recipe = ReadFilmRecipe(ReadBytes(path));
    ASSERT_EQ(recipe.size(), 9u);
    const auto record = ReadTerrainRecord(ReadBytes(path), path);
    ASSERT_TRUE(record);

    Model.LoadScript(path);
    ASSERT_TRUE(Prompts.Messages.empty());
    ASSERT_EQ(Model.PointCount(), 4);
    Model.GeneratePath();
    ASSERT_GT(Model.LastFrame(), 0);
    Model.SaveScript(path);
    // A second round without a new generation: what the first save has moved must also survive
    // being loaded and saved again.
    Model.LoadScript(path);
    Model.SaveScript(path);

    const std::string saved = ReadBytes(path);
    // Searching backwards from position 0 can match only at the start, so this asks that the file
    // begin with the two sections.
    EXPECT_EQ(saved.rfind(kept, 0), 0u) << "the two sections, byte for byte, now before the path";
    EXPECT_EQ(ReadFilmRecipe(saved), recipe);
    const auto again = ReadTerrainRecord(saved, path);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->SameGround(*record));
    EXPECT_EQ(again->File, record->File);
    EXPECT_EQ(KeysOf(saved, "Path Data").size(), static_cast<size_t>(Model.LastFrame() + 1));
}

TEST_F(ScriptFileTest, ALoadedPathBeyondASinglesRangeGeneratesAndSavesNoFrame)
{
    // The loader takes points this far out; the frames they map to would read INF.
    LoadParameters("PathType=Flight\nControlPointCount=4\nControl Points1=3e38:1000:3e38\n"
                   "Control Points2=3e38:1000:3e38\nControl Points3=3e38:1000:3e38\nControl Points4=3e38:1000:3e38\n"
                   "View Points1=10:0:10\nView Points2=20:0:20\nView Points3=30:0:30\nView Points4=40:0:40\n"
                   "Height=500\nSpeed=Fast\n");
    // 3e38 still fits a single, whose largest value is about 3.4e38, so the load has nothing to
    // report. The message checked below comes from the generation alone.
    ASSERT_TRUE(Prompts.Messages.empty());
    Model.GeneratePath();
    ASSERT_EQ(Prompts.Messages.size(), 1u);
    EXPECT_EQ(Prompts.Messages[0].Text, "Invalid Path");
    EXPECT_EQ(Model.LastFrame(), -1);
    const std::string path = PathOf("out.srp");
    Model.SaveScript(path);
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(KeysOf(bytes, "Path Data"), std::vector<std::string>{});
    EXPECT_EQ(bytes.find("INF"), std::string::npos);
    // The 13 entries are the type, the count, four control points, four view points, the two
    // heights and the speed. MinHeight is written although the loaded script did not have it.
    EXPECT_EQ(KeysOf(bytes, "Path Parameters").size(), 13u);  // the path itself is kept
}

}  // namespace
