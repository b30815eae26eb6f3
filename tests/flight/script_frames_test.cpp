/*
 * Pins how the text of a flight script becomes camera frames, and the exact error text when it
 * cannot. ReadPathData gets text held in memory, ReadScriptBytes gets real files, and
 * ReadScriptFrames goes from a path to frames in one call. Refusals arrive as TFlightError, which
 * ErrorOf turns into a string so that whole messages are compared. The tests share no files: those
 * that write do so in a QTemporaryDir of their own, and the others read a sample from the source
 * tree.
 */
#include "flight/script_frames.h"

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "flight/flight_error.h"

namespace {

// The message of the TFlightError that `read` throws, or "" when it throws none.
template <typename Read> std::string ErrorOf(Read&& read)
{
    try {
        // Another type of exception is not caught here, so gtest reports it as a failure of the
        // test.
        read();
    } catch (const TFlightError& error) {
        return error.what();
    }
    return "";
}

// Compares with exact equality, so a value one rounding step away fails. A failure is reported at
// a line in this function; the values printed have to tell which frame it was.
void ExpectFrame(const TScriptFrame& f, float cx, float cy, float cz, float tx, float ty, float tz)
{
    EXPECT_EQ(f.CameraX, cx);
    EXPECT_EQ(f.CameraY, cy);
    EXPECT_EQ(f.CameraZ, cz);
    EXPECT_EQ(f.TargetX, tx);
    EXPECT_EQ(f.TargetY, ty);
    EXPECT_EQ(f.TargetZ, tz);
}

TEST(ScriptFrames, ReadsTheFramesAsTheDialogWritesThem)
{
    // The macro must expand to a string literal, since it is joined to the path by literal
    // concatenation.
    const std::string bytes = ReadScriptBytes(CORVANE_SOURCE_DIR "/tests/data/flight_4_points.srp");
    const auto frames = ReadPathData(bytes, "flight_4_points.srp");
    // Stops the test here on a wrong count, because the lines below index the frames.
    ASSERT_EQ(frames.size(), 3u);
    ExpectFrame(frames[0], 1523.4375f, 620.5f, -230.125f, 1600.5f, 540.25f, -180.0f);
    ExpectFrame(frames[1], 0.100000001490116f, -1.0f, 2048.00024414063f, 999.9990234375f, 123.400001525879f,
                -0.00100000004749745f);
    // The ends of single precision: a value just under the largest finite one and the smallest
    // positive one, which a reader that took underflow for an error or flushed it to zero would
    // lose.
    ExpectFrame(frames[2], 9.99999974737875E-6f, 3.39999995214436E38f, 1.40129846432482E-45f, 7, 8, 9);
}

TEST(ScriptFrames, SectionNamesKeysLineEndsAndCommentsAsTheIniReaderTakesThem)
{
    // FRAME-0 under [other] must be passed over: if it counted, the first frame would hold nines.
    const std::string bytes = "[other]\r\nFRAME-0=9:9:9:9:9:9:0:0:0\r\n"
                              "  [ path data ]  \r\n"
                              "; a comment\r\n"
                              "\r\n"
                              "frame-0 = 1:2:3:4:5:6:0:0:0\r\n"
                              "FRAME-1= 1.5 : -2 :3e2:4:5:6:0:0:0\r\n"
                              "[Path Data]\nFRAME-0=bad\n";  // a second block: the first one counts
    const auto frames = ReadPathData(bytes, "x.srp");
    ASSERT_EQ(frames.size(), 2u);
    ExpectFrame(frames[0], 1, 2, 3, 4, 5, 6);
    ExpectFrame(frames[1], 1.5f, -2, 300, 4, 5, 6);

    // A byte-order mark before the header, and lines that end in a lone CR, counted as lines.
    const auto marked =
        ReadPathData("\xEF\xBB\xBF[Path Data]\rFRAME-0=1:2:3:4:5:6:0:0:0\r\rFRAME-1=7:8:9:1:2:3:0:0:0", "m.srp");
    ASSERT_EQ(marked.size(), 2u);
    ExpectFrame(marked[1], 7, 8, 9, 1, 2, 3);
    EXPECT_EQ(ErrorOf([] { ReadPathData("[Path Data]\rFRAME-0=1:2:3:4:5:6:0:0:0\r\rFRAME-1=x\r\n", "m.srp"); }),
              "m.srp: line 4, FRAME-1: camera X is not a number ('x')");
}

// Bytes converts to a view that ends at the first NUL, so a case with a NUL inside cannot be
// written in this table.
struct TBadScript {
    const char* Name;
    const char* Bytes;
    const char* Message;  // the whole message
};

const TBadScript BadScripts[] = {
    {"no section", "[Path Parameters]\nPathType=Flight\n",
     "s.srp: no [Path Data] section: the script holds no frames (generate and save it again)"},
    {"no frames", "[Path Data]\n; nothing\n", "s.srp: the [Path Data] section holds no frames"},
    {"empty file", "", "s.srp: no [Path Data] section: the script holds no frames (generate and save it again)"},
    {"not an entry", "[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\njunk\n",
     "s.srp: line 3 of [Path Data] is not an entry FRAME-m=..."},
    {"other key", "[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\nCamera=1\n",
     "s.srp: line 3, Camera: not a frame entry FRAME-m"},
    {"gap", "[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\nFRAME-2=1:2:3:4:5:6:0:0:0\n",
     "s.srp: line 3, FRAME-2: out of order, FRAME-1 expected here"},
    {"repeat", "[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\nFRAME-0=1:2:3:4:5:6:0:0:0\n",
     "s.srp: line 3, FRAME-0: out of order, FRAME-1 expected here"},
    {"signed index", "[Path Data]\nFRAME-+0=1:2:3:4:5:6:0:0:0\n", "s.srp: line 2, FRAME-+0: not a frame entry FRAME-m"},
    {"too few", "[Path Data]\nFRAME-0=1:2:3:4:5:6\n",
     "s.srp: line 2, FRAME-0: 6 numbers where a frame has 9 (camera X:Y:Z, target X:Y:Z, 0:0:0)"},
    {"too many", "[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0:0\n", "s.srp: line 2, FRAME-0: more than 9 numbers"},
    {"empty piece", "[Path Data]\nFRAME-0=1::3:4:5:6:0:0:0\n", "s.srp: line 2, FRAME-0: camera Y is not a number ('')"},
    {"text", "[Path Data]\nFRAME-0=1:2:3:abc:5:6:0:0:0\n", "s.srp: line 2, FRAME-0: target X is not a number ('abc')"},
    {"empty value", "[Path Data]\nFRAME-0=\n", "s.srp: line 2, FRAME-0: camera X is not a number ('')"},
    {"NaN", "[Path Data]\nFRAME-0=1:2:3:4:NAN:6:0:0:0\n",
     "s.srp: line 2, FRAME-0: target Y is not a finite number ('NAN')"},
    {"infinity", "[Path Data]\nFRAME-0=1:2:3:4:5:-INF:0:0:0\n",
     "s.srp: line 2, FRAME-0: target Z is not a finite number ('-INF')"},
    {"beyond a single", "[Path Data]\nFRAME-0=1:2:3:4:5:6:0:1E39:0\n",
     "s.srp: line 2, FRAME-0: field 8 is not a finite number in single precision ('1E39')"},
    {"a long piece is cut",
     "[Path Data]\nFRAME-0=1:2:3:4:5:abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz:0:0:0\n",
     "s.srp: line 2, FRAME-0: target Z is not a number ('abcdefghijklmnopqrstuvwxyzabcdefghijklmn...')"},
};

TEST(ScriptFrames, BadScriptsAreRefusedNamingTheFileAndTheEntry)
{
    for (const TBadScript& c : BadScripts)
        EXPECT_EQ(ErrorOf([&] { ReadPathData(c.Bytes, "s.srp"); }), c.Message) << c.Name;
}

TEST(ScriptFrames, EveryCutOfAScriptReadsOrNamesTheFile)
{
    // A script cut after any byte, or with any byte replaced by one of a few troublesome ones, gives
    // frames or an error that names the file; nothing else escapes.
    const std::string bytes = ReadScriptBytes(CORVANE_SOURCE_DIR "/tests/data/flight_4_points.srp");
    // An empty result without an error yields false, so a script with no frames has to be refused
    // and not just read as nothing.
    const auto reads = [](std::string_view text) {
        try {
            return !ReadPathData(text, "cut.srp").empty();
        } catch (const TFlightError& error) {
            return std::string(error.what()).rfind("cut.srp: ", 0) == 0;
        }
    };
    // The bound is inclusive, so both the empty text and the whole script are tried.
    for (size_t n = 0; n <= bytes.size(); ++n) EXPECT_TRUE(reads(std::string_view(bytes).substr(0, n))) << n;
    for (size_t n = 0; n < bytes.size(); ++n)
        for (const char c : {'\0', '\r', ':', '=', '[', 'e', '-'}) {
            // A fresh copy for each change keeps the script at exactly one altered byte.
            std::string changed = bytes;
            changed[n] = c;
            // Printed as a number, since a NUL or a CR would not show in the failure text.
            EXPECT_TRUE(reads(changed)) << n << " " << int(c);
        }
}

TEST(ScriptFrames, OnlyRegularFilesAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::string missing = folder + "/missing.srp";
    EXPECT_EQ(ErrorOf([&] { ReadScriptBytes(missing); }),
              missing + ": cannot read the script: No such file or directory");
    EXPECT_EQ(ErrorOf([&] { ReadScriptBytes(folder); }), folder + ": cannot read the script: Is a directory");

    // A FIFO without a writer: opening it must not block, and it is refused.
    const std::string fifo = folder + "/pipe.srp";
    // The owner may read and write the pipe, so the refusal comes from its type and not from its
    // permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ErrorOf([&] { ReadScriptBytes(fifo); }),
              fifo + ": cannot read the script: Not a regular file (a pipe, a device or a socket)");

    if (::geteuid() != 0) {  // root reads any file
        const std::string locked = folder + "/locked.srp";
        // The temporary stream closes at the end of this statement, before the permissions are
        // taken away.
        std::ofstream(locked) << "[Path Data]\n";
        ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
        EXPECT_EQ(ErrorOf([&] { ReadScriptBytes(locked); }), locked + ": cannot read the script: Permission denied");
    }
}

TEST(ScriptFrames, TheSizeLimitIsKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string big = dir.path().toStdString() + "/big.srp";
    {
        // The inner block closes the stream, so the 12 bytes are in the file before truncate
        // stretches it.
        std::ofstream out(big);
        out << "[Path Data]\n";
    }
    // A sparse file one byte over the limit costs no disk space.
    ASSERT_EQ(::truncate(big.c_str(), ScriptSizeLimit + 1), 0);
    EXPECT_EQ(ErrorOf([&] { ReadScriptBytes(big); }),
              big + ": cannot read the script: Larger than 256 MiB, the limit for a script");

    // Cutting the same file back to 12 bytes leaves just the header line and its newline, which
    // must read again unchanged.
    ASSERT_EQ(::truncate(big.c_str(), 12), 0);
    EXPECT_EQ(ReadScriptBytes(big), "[Path Data]\n");
}

TEST(ScriptFrames, ReadScriptFramesNamesThePath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.path().toStdString() + "/s.srp";
    // The first entry is good, so the error must come from the second one, and it must start with
    // the full path as it was given.
    std::ofstream(path) << "[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\nFRAME-1=x\n";
    EXPECT_EQ(ErrorOf([&] { ReadScriptFrames(path); }), path + ": line 3, FRAME-1: camera X is not a number ('x')");
}

}  // namespace
