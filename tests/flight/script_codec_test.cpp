// The script format on bytes alone: what a path and frames are written as, what a script reads as,
// and the first failure of a broken one.
#include "flight/script_codec.h"

#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "util/alloc_seam.h"

namespace {

using namespace std::string_literals;

// Compares with == and no tolerance, so a point passes only if its singles survive writing and
// reading exactly.
bool SamePoint(const TPathPoint& a, const TPathPoint& b)
{
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

// The shortest start that reads as a path. Tests append entries to it, and these land in [Path
// Parameters] because no other section follows.
const std::string Head = "[Path Parameters]\nPathType=Flight\n";

// The path of the checked-in script, with awkward singles.
TScriptPath CheckedInPath()
{
    TScriptPath path;
    path.PathType = ptFlight;
    path.PointCount = 4;
    // Singles that too few digits would spoil: 2048.000244140625 is 2048 + 2^-12, the very next
    // single after 2048, and 0.1f has no exact binary form.
    const TPathPoint control[] = {
        {40, 620.5f, 52}, {123.4f, 0.1f, 0x1p-14f}, {300.25f, 2048.000244140625f, 17}, {320, 0x1p50f, 0x1p-13f}};
    const TPathPoint view[] = {{41, 600, 53}, {124.5f, 580.75f, 61}, {299, 610, 18}, {319.5f, 1000, 1}};
    // Fills the first four places of each list. PointCount must agree with these arrays, since it
    // is set by hand and std::copy checks no bounds.
    std::copy(std::begin(control), std::end(control), path.ControlPoints.begin());
    std::copy(std::begin(view), std::end(view), path.ViewPoints.begin());
    path.Height = 500;
    path.MinHeight = 25;
    path.Speed = "Fast";
    return path;
}

// The extremes of a single: 0x1p-149f is the smallest positive one, and 3.4e38f lies just below
// the largest.
const std::vector<TScriptFrame> CheckedInFrames = {
    {1523.4375f, 620.5f, -230.125f, 1600.5f, 540.25f, -180},
    {0.1f, -1, 2048.000244140625f, 999.999f, 123.4f, -0.001f},
    {1e-5f, 3.4e38f, 0x1p-149f, 7, 8, 9},
};

// With an empty old text every byte comes from the writer, so a change in number format, entry
// order or line ends shows up against the file.
TEST(ScriptCodec, WritesTheCheckedInScriptByteForByte)
{
    EXPECT_EQ(WriteScript(CheckedInPath(), CheckedInFrames, ""),
              ReadBytes(CORVANE_SOURCE_DIR "/tests/data/flight_4_points.srp"));
}

TEST(ScriptCodec, ReadsBackWhatItWrote)
{
    // Only the points and settings are compared, not the frames. The ASSERT has to come before the
    // first use of Path, which is empty when reading fails.
    const TScriptRead read = ReadScript(WriteScript(CheckedInPath(), CheckedInFrames, ""));
    ASSERT_TRUE(read.Path) << read.Error.Message;
    const TScriptPath expected = CheckedInPath();
    EXPECT_EQ(read.Path->PathType, ptFlight);
    EXPECT_EQ(read.Path->PointCount, 4);
    for (int n = 0; n < 4; ++n) {
        EXPECT_TRUE(SamePoint(read.Path->ControlPoints[n], expected.ControlPoints[n])) << n;
        EXPECT_TRUE(SamePoint(read.Path->ViewPoints[n], expected.ViewPoints[n])) << n;
    }
    EXPECT_EQ(read.Path->Height, 500);
    EXPECT_EQ(read.Path->MinHeight, 25);
    EXPECT_EQ(read.Path->Speed, "Fast");
}

TEST(ScriptCodec, NoFramesNoPathDataAndAnUnknownTypeNoPathType)
{
    // Type 7 has no name in the format, so its line is left out instead of failing the write. The
    // other values are the defaults of a fresh TScriptPath.
    TScriptPath path;
    path.PathType = 7;
    const std::string bytes = WriteScript(path, {}, "");
    EXPECT_EQ(bytes, "[Path Parameters]\nControlPointCount=0\nHeight=0\nMinHeight=0\nSpeed=Moderate\n");
}

TEST(ScriptCodec, SavingIntoAFileKeepsItsOtherLinesAndLineEnds)
{
    // Both old path sections must go, wherever they stand and in whatever case, while the comment
    // and [Notes] stay in their order. The new sections go to the end and take over the CR line
    // ends, and the old last line has no line end at all.
    const std::string old = "\xEF\xBB\xBF; mine\r[Path Data]\rFRAME-0=old\r[Notes]\rn=1\r[path parameters]\rX=1";
    TScriptPath path;
    path.PointCount = 1;
    path.ControlPoints[0] = {1, 2, 3};
    path.ViewPoints[0] = {4, 5, 6};
    const std::string bytes = WriteScript(path, std::vector<TScriptFrame>{{1, 2, 3, 4, 5, 6}}, old);
    EXPECT_EQ(bytes, "\xEF\xBB\xBF; mine\r[Notes]\rn=1\r"
                     "[Path Parameters]\rPathType=Flight\rControlPointCount=1\rControl Points1=1:2:3\r"
                     "View Points1=4:5:6\rHeight=0\rMinHeight=0\rSpeed=Moderate\r"
                     "[Path Data]\rFRAME-0=1:2:3:4:5:6:0:0:0\r");
    // And it reads back: the byte-order mark and the CR line ends hide nothing.
    const TScriptRead read = ReadScript(bytes);
    ASSERT_TRUE(read.Path) << read.Error.Message;
    EXPECT_TRUE(SamePoint(read.Path->ViewPoints[0], {4, 5, 6}));
}

TEST(ScriptCodec, LineEndsAndAByteOrderMarkReadAlike)
{
    const std::string body[] = {
        "[Path Parameters]",  "PathType=InPanorama", "ControlPointCount=1", "Control Points1=1:2:3",
        "View Points1=4:5:6", "Height=300",          "Speed=Slow"};
    // Two marks by three line ends give six scripts with the same content. MinHeight is left out
    // of the body.
    for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
        for (const std::string end : {"\n", "\r\n", "\r"}) {
            std::string bytes = mark;
            for (const std::string& line : body) bytes += line + end;
            SCOPED_TRACE(testing::PrintToString(bytes));
            const TScriptRead read = ReadScript(bytes);
            ASSERT_TRUE(read.Path) << read.Error.Message;
            EXPECT_EQ(read.Path->PathType, ptInPanorama);
            EXPECT_TRUE(SamePoint(read.Path->ViewPoints[0], {4, 5, 6}));
            EXPECT_EQ(read.Path->Height, 300);
            EXPECT_EQ(read.Path->Speed, "Slow");
        }
    }
}

TEST(ScriptCodec, MissingEntriesReadAsTheirDefaults)
{
    // The count promises two points but one control point and no view point are given. A missing
    // entry reads as zeros, whereas an entry that is present but empty is a failure, as the table
    // of failures below shows.
    const TScriptRead read = ReadScript(Head + "ControlPointCount=2\nControl Points1=1:2:3\n");
    ASSERT_TRUE(read.Path) << read.Error.Message;
    EXPECT_EQ(read.Path->PointCount, 2);
    EXPECT_TRUE(SamePoint(read.Path->ControlPoints[1], {0, 0, 0}));
    EXPECT_TRUE(SamePoint(read.Path->ViewPoints[0], {0, 0, 0}));
    EXPECT_EQ(read.Path->Height, 0);
    EXPECT_EQ(read.Path->MinHeight, 0);
    EXPECT_EQ(read.Path->Speed, "Moderate");
}

TEST(ScriptCodec, EntriesAreFoundInTheFirstBlockWithoutRegardToCase)
{
    // Of two equal keys the first wins, so Speed is "a". Ignoring case covers section names and
    // keys but not values: PathType=flight is refused in the table below.
    const TScriptRead read = ReadScript("[path PARAMETERS]\npathtype=OutPanorama\nSPEED=a\nspeed=b\n"
                                        "[Path Parameters]\nHeight=77\n");
    ASSERT_TRUE(read.Path) << read.Error.Message;
    EXPECT_EQ(read.Path->PathType, ptOutPanorama);
    EXPECT_EQ(read.Path->Speed, "a");
    EXPECT_EQ(read.Path->Height, 0);  // the second block is never read
}

TEST(ScriptCodec, TheFirstFailureNamesItsEntry)
{
    // Ten characters over the 40 that a message quotes, so the expected text ends in "...".
    const std::string long50(50, '7');
    // Entry stays empty where the failure concerns the whole text and not a single entry.
    struct Case {
        std::string Bytes;
        std::string Entry;
        std::string Message;
    };
    // Several rows hold two faults to fix which is reported first: a negative count before any
    // point, a bad control point before a count above 32, and that count before a bad view point.
    // $FFFFFFFF is read as a 32-bit hexadecimal number and wraps to -1, and 1e39 exceeds the
    // largest single, about 3.4e38. The UTF-16 rows need the s suffix, as a plain literal would
    // end at its first NUL.
    const Case cases[] = {
        {"", "PathType", "Invalid Path"},
        {"[Path Parameters]\nPathType=flight\n", "PathType", "Invalid Path"},
        {"[Other]\nPathType=Flight\n", "PathType", "Invalid Path"},
        {Head + "ControlPointCount=-1\nControl Points1=x\n", "ControlPointCount", "'ControlPointCount' -1 is below 0"},
        {Head + "ControlPointCount=$FFFFFFFF\n", "ControlPointCount", "'ControlPointCount' -1 is below 0"},
        {Head + "ControlPointCount=2\nControl Points1=1:2:3\nControl Points2=1:2\n", "Control Points2",
         "'1:2' holds fewer than three numbers X:Y:Z"},
        {Head + "ControlPointCount=1\nControl Points1=\n", "Control Points1",
         "'' holds fewer than three numbers X:Y:Z"},
        {Head + "ControlPointCount=1\nControl Points1= : :7\n", "Control Points1",
         "': :7' holds fewer than three numbers X:Y:Z"},  // the value as read, trimmed
        {Head + "ControlPointCount=1\nControl Points1=1:2:3\nView Points1=4:x5:6\n", "View Points1",
         "'x5' is not a valid floating point value"},
        {Head + "ControlPointCount=1\nControl Points1=1:1e39:3\n", "Control Points1",
         "'1e39' is not a valid floating point value"},
        {Head + "ControlPointCount=1\nControl Points1=1:" + long50 + "x:3\n", "Control Points1",
         "'" + std::string(40, '7') + "...' is not a valid floating point value"},
        {Head + "ControlPointCount=40\nControl Points3=1:2\n", "Control Points3",
         "'1:2' holds fewer than three numbers X:Y:Z"},  // an earlier point fails before the count
        {Head + "ControlPointCount=40\nView Points1=x:y:z\n", "ControlPointCount",
         "'ControlPointCount' 40 is above the limit of 32 points"},
        {"[\0P\0a\0t\0h\0"s, "", "The script is UTF-16 text: save it as UTF-8 and load it again"},
        {"\xFF\xFE[\0P\0"s, "", "The script is UTF-16 text: save it as UTF-8 and load it again"},
        {"\xFE\xFF\0[\0P"s, "", "The script is UTF-16 text: save it as UTF-8 and load it again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Bytes));
        const TScriptRead read = ReadScript(c.Bytes);
        EXPECT_FALSE(read.Path);
        EXPECT_EQ(read.Error.Entry, c.Entry);
        EXPECT_EQ(read.Error.Message, c.Message);
    }
}

// The mark and the NUL spoil only the first line. The section header starts a line of its own and
// is found, so the UTF-16 refusal does not apply.
TEST(ScriptCodec, AByteOrderMarkBeforeAScriptIsNoUtf16)
{
    // A UTF-16 mark in front of 8-bit text that holds a script reads as that script.
    const TScriptRead read = ReadScript("\xFF\xFE\0garbage\n"s + Head);
    ASSERT_TRUE(read.Path) << read.Error.Message;
    EXPECT_EQ(read.Path->PathType, ptFlight);
}

TEST(ScriptCodec, AnAllocationFailureWhileSplittingIsTheFailure)
{
    // The hook outlives this call, so it is cleared right after the read, before any check, and
    // later tests allocate normally. The script has no Control Points1 line, yet the failure names
    // that entry: its default is split into words as well.
    SetAllocationFailHook([](std::string_view what) { return what == "word buffer"; });
    const TScriptRead read = ReadScript(Head + "ControlPointCount=1\n");
    SetAllocationFailHook({});
    EXPECT_FALSE(read.Path);
    EXPECT_EQ(read.Error.Entry, "Control Points1");
    EXPECT_EQ(read.Error.Message, "Error Allocating Memory for Word Buffer.");
}

TEST(ScriptCodec, QuotedPiecesKeepAtMost40CharactersWhole)
{
    // The limit counts characters, not bytes: forty of these take 80 bytes and still stay whole.
    // With 39 letters before it, the two-byte character is the fortieth, and the cut falls after
    // both its bytes.
    const std::string e4 = "\xc3\xa4";  // a two-byte character
    std::string forty;
    for (int k = 0; k < 40; ++k) forty += e4;
    EXPECT_EQ(QuotedPiece(""), "''");
    EXPECT_EQ(QuotedPiece(std::string(40, 'a')), "'" + std::string(40, 'a') + "'");
    EXPECT_EQ(QuotedPiece(std::string(41, 'a')), "'" + std::string(40, 'a') + "...'");
    EXPECT_EQ(QuotedPiece(forty), "'" + forty + "'");
    EXPECT_EQ(QuotedPiece(forty + "b"), "'" + forty + "...'");
    EXPECT_EQ(QuotedPiece(std::string(39, 'a') + e4 + "b"), "'" + std::string(39, 'a') + e4 + "...'");
    EXPECT_EQ(QuotedPiece("\x80\x80"), "'\x80\x80'");  // stray continuation bytes count one each
    // In the tools' error lines, stray bytes and control characters are quoted, each counting one.
    EXPECT_EQ(ShownPiece("\x80\x80"), "'\\x80\\x80'");
    // The escape character is the fortieth and counts as one although it is shown as four, so only
    // the "[2J" after it is cut.
    EXPECT_EQ(ShownPiece(std::string(39, 'a') + "\x1b[2J"), "'" + std::string(39, 'a') + "\\x1B...'");
    EXPECT_EQ(ShownPiece(forty + "b"), "'" + forty + "...'");
}

}  // namespace
