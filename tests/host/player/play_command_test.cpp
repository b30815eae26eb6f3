// terrain-host play as a process on the demo terrain: the frame files, the contact sheet, the depth
// pass and the video, and the refused inputs with their one-line messages.
#include <QImage>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host_test_support.h"
#include "play_scripts.h"
#include "render/sheet_layout.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Runs terrain-host play as a separate process on small scripts and judges it by what it leaves
// behind: the exit code, the two output streams and the files. Apart from the help test, each test
// has a temporary folder of its own, writes a script there and starts play through RunHost. Good
// runs are checked by reading the images back or comparing whole files, refusals by a failing exit
// code, a one-line message and the absence of output. RunHostless calls ffprobe to look at a
// finished video from outside, and the environment handed to RunHost decides which ffmpeg or
// display play can find.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Tiles of the sheet that hold a picture: those whose centre differs from the sheet's background.
int FilledTiles(const QImage& sheet, const TSheetLayout& layout)
{
    // The corner pixel serves as the background, which holds only as long as no picture reaches
    // the sheet's top left corner.
    const QRgb background = sheet.pixel(0, 0);
    int filled = 0;
    // Each tile is probed at one point, halfway across and three quarters of the way down; a tile
    // 54 pixels high is probed at row 40. A picture whose colour there equalled the background
    // would not be counted.
    for (int tile = 0; tile < layout.Columns * layout.Rows; ++tile)
        if (sheet.pixel(layout.TileLeft(tile) + layout.TileWidth / 2,
                        layout.TileTop(tile) + layout.TileHeight * 3 / 4) != background)
            ++filled;
    return filled;
}

TEST(PlayCommand, WritesNumberedFramesASheetAndASummary)
{
    TTempDir dir;
    WriteText(dir.File("flight.srp"), FlightScript(5));
    const THostRun run = RunHost({"play", dir.File("flight.srp"), "--out", dir.File("out"), "--size", "96x54"});
    // The images below exist only after a run that succeeded, so a failure ends the test here and
    // shows stderr.
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // stderr is not a terminal (a job's log): a plain line a frame for so short a run, no bar.
    EXPECT_EQ(WithoutProgress(run.Err), "") << run.Err;
    // Five line breaks for five frames: each frame reports once, and nothing else is written to
    // stderr. The third line, for instance, gives 3/5 as 60 %.
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 5) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "play: 3/5 frames (60 %), ")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "play: 5/5 frames (100 %), ")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, " frames/s, 0:00 left\n")) << run.Err;
    EXPECT_FALSE(Contains(run.Err, "\r") || Contains(run.Err, "\x1b")) << run.Err;
    // Progress goes to stderr, so stdout holds the summary line alone and can be read by another
    // program.
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Rendered 5 frames")) << run.Out;
    // The whole listing is compared, so a temporary file left in the folder would fail the test
    // just as a missing frame would.
    EXPECT_EQ(FilesIn(dir.File("out")),
              (std::vector<std::string>{"frame-0000.png", "frame-0001.png", "frame-0002.png", "frame-0003.png",
                                        "frame-0004.png", "play-record.txt", "sheet.png"}));
    const QImage frame(QString::fromStdString(dir.File("out/frame-0002.png")));
    ASSERT_EQ(frame.size(), QSize(96, 54));
    // Sky above, ground below: the top row's colours are bluish, the bottom row's are not the sky's.
    EXPECT_GT(qBlue(frame.pixel(48, 0)), qRed(frame.pixel(48, 0)));
    EXPECT_NE(frame.pixel(48, 53), frame.pixel(48, 0));

    // The layout comes from the same LayOutSheet whose result gives FilledTiles its positions. The
    // size is checked first, because a sheet of another size would put the probes in the wrong
    // places.
    const TSheetLayout layout = LayOutSheet(5, 96, 54);
    const QImage sheet(QString::fromStdString(dir.File("out/sheet.png")));
    ASSERT_EQ(sheet.size(), QSize(layout.SheetWidth(), layout.SheetHeight()));
    EXPECT_EQ(FilledTiles(sheet, layout), 5);
}

TEST(PlayCommand, SheetOfALongScriptHas64Tiles)
{
    TTempDir dir;
    WriteText(dir.File("long.srp"), FlightScript(150));
    const THostRun run = RunHost({"play", dir.File("long.srp"), "--out", dir.File("out"), "--size", "32x18"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Frames are numbered from 0, so the last of 150 is 0149.
    EXPECT_TRUE(fs::exists(dir.File("out/frame-0149.png")));
    const TSheetLayout layout = LayOutSheet(150, 32, 18);
    const QImage sheet(QString::fromStdString(dir.File("out/sheet.png")));
    ASSERT_EQ(sheet.size(), QSize(layout.SheetWidth(), layout.SheetHeight()));
    // There are more frames than tiles, so the sheet can show only 64 of the 150, and every tile
    // has to hold one of them.
    EXPECT_EQ(layout.Columns * layout.Rows, 64);
    EXPECT_EQ(FilledTiles(sheet, layout), 64);
}

TEST(PlayCommand, SameBytesEveryRunAndOnlyFrameFilesReplaced)
{
    TTempDir dir;
    WriteText(dir.File("flight.srp"), FlightScript(3));
    fs::create_directories(dir.File("out"));
    // One file bears a name the run is about to write, the other a name it has no use for. The
    // first has to be replaced and the second left alone, although both were there before.
    WriteText(dir.File("out/frame-0001.png"), "stale");
    WriteText(dir.File("out/notes.txt"), "mine");
    ASSERT_EQ(
        RunHost({"play", dir.File("flight.srp"), "--out", dir.File("out"), "--size", "80x45", "--depth"}).ExitCode, 0);
    // The bytes are kept in memory because the second run writes to the same folder and the same
    // names.
    const std::string first = ReadBytes(dir.File("out/frame-0001.png"));
    const std::string firstDepth = ReadBytes(dir.File("out/depth-0001.png"));
    EXPECT_NE(first, "stale");
    EXPECT_EQ(ReadBytes(dir.File("out/notes.txt")), "mine");
    ASSERT_EQ(
        RunHost({"play", dir.File("flight.srp"), "--out", dir.File("out"), "--size", "80x45", "--depth"}).ExitCode, 0);
    EXPECT_EQ(ReadBytes(dir.File("out/frame-0001.png")), first);
    EXPECT_EQ(ReadBytes(dir.File("out/depth-0001.png")), firstDepth);
}

TEST(PlayCommand, DepthPassIsSixteenBitGreyWithZeroForSky)
{
    TTempDir dir;
    WriteText(dir.File("flight.srp"), FlightScript(2));
    // Both ends of --frames are included, so 1-1 is a single frame. Its files keep the number it
    // has in the script, 0001, and do not start again from 0000.
    const THostRun run = RunHost(
        {"play", dir.File("flight.srp"), "--out", dir.File("out"), "--size", "64x36", "--depth", "--frames", "1-1"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(FilesIn(dir.File("out")),
              (std::vector<std::string>{"depth-0001.png", "frame-0001.png", "play-record.txt", "sheet.png"}));
    const QImage depth(QString::fromStdString(dir.File("out/depth-0001.png")));
    ASSERT_EQ(depth.format(), QImage::Format_Grayscale16);
    // constScanLine gives bytes; the cast makes x count pixels of 16 bits. It fits only the format
    // asserted just above, and the lambda refers to depth, which must stay alive as long as it is
    // used.
    const auto at = [&](int x, int y) { return reinterpret_cast<const uint16_t*>(depth.constScanLine(y))[x]; };
    EXPECT_EQ(at(32, 0), 0) << "a level look has sky at the top";
    // The ground at the bottom lies within the terrain's extent and beyond the camera's height above it.
    EXPECT_GT(at(32, 35), 300);
    EXPECT_LT(at(32, 35), 20000);

    // --depth-sky far: the sky at 65535, the ground's depths and the colours as they were.
    const std::string colours = ReadBytes(dir.File("out/frame-0001.png"));
    const THostRun far = RunHost({"play", dir.File("flight.srp"), "--out", dir.File("far"), "--size", "64x36",
                                  "--depth", "--depth-sky", "far", "--frames", "1-1"});
    ASSERT_EQ(far.ExitCode, 0) << far.Err;
    EXPECT_EQ(ReadBytes(dir.File("far/frame-0001.png")), colours);
    const QImage farDepth(QString::fromStdString(dir.File("far/depth-0001.png")));
    ASSERT_EQ(farDepth.format(), QImage::Format_Grayscale16);
    int sky = 0;
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x) {
            // Every pixel is compared between the two depth files: 0 must have become 65535, and
            // any other value, say 1234, must be 1234 in both.
            const uint16_t zero = at(x, y), farther = reinterpret_cast<const uint16_t*>(farDepth.constScanLine(y))[x];
            EXPECT_EQ(farther, zero == 0 ? 65535 : zero) << x << ", " << y;
            sky += zero == 0;
        }
    // These bounds keep the loop from proving nothing. Without a sky pixel the replacement would
    // not have been tried, and with all 2304 pixels sky there would be no ground depth to compare.
    EXPECT_GT(sky, 0);
    EXPECT_LT(sky, 64 * 36);
    // zero, named, is the default.
    ASSERT_EQ(RunHost({"play", dir.File("flight.srp"), "--out", dir.File("zero"), "--size", "64x36", "--depth",
                       "--depth-sky", "zero", "--frames", "1-1"})
                  .ExitCode,
              0);
    EXPECT_EQ(ReadBytes(dir.File("zero/depth-0001.png")), ReadBytes(dir.File("out/depth-0001.png")));
}

TEST(PlayCommand, VideoThroughFfmpegOrNoneAtAll)
{
    TTempDir dir;
    WriteText(dir.File("flight.srp"), FlightScript(4));
    if (!fs::exists("/usr/bin/ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed (scripts/install-deps installs it)";
    // Width and height are both odd here. Video with halved colour planes, the usual 4:2:0, needs
    // even sizes, so 63x35 is a harder case than the even sizes used elsewhere.
    THostRun run = RunHost({"play", dir.File("flight.srp"), "--out", dir.File("out"), "--size", "63x35", "--video",
                            dir.File("flight.mp4"), "--fps", "12"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const THostRun probe = RunHostless("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                       "stream=nb_read_frames,r_frame_rate,color_space,color_transfer,color_primaries"
                                       " -of csv=p=0 " +
                                       dir.File("flight.mp4"));
    // ffprobe prints the fields in an order of its own, not in the one asked for: three colour
    // fields, the rate 12/1 from --fps 12, and the 4 frames it counted by decoding the stream.
    EXPECT_EQ(probe.Out, "bt709,bt709,bt709,12/1,4\n") << probe.Err;
    // x264 writes its settings into the stream: the quality asked for is the one it used.
    EXPECT_TRUE(Contains(ReadBytes(dir.File("flight.mp4")), "crf=18.0")) << "the default quality";
    // The second film differs in container and quality, so it shows that the file's ending picks
    // the format and that --crf reaches the encoder.
    run = RunHost({"play", dir.File("flight.srp"), "--out", dir.File("out"), "--size", "32x18", "--video",
                   dir.File("flight.mkv"), "--crf", "30"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(ReadBytes(dir.File("flight.mkv")), "crf=30.0"));
    // The format's name contains a comma, which is why the csv output puts it in quotes.
    EXPECT_EQ(
        RunHostless("ffprobe -v error -show_entries format=format_name -of csv=p=0 " + dir.File("flight.mkv")).Out,
        "\"matroska,webm\"\n");

    // Without ffmpeg: one line, and nothing rendered.
    run = RunHost({"play", dir.File("flight.srp"), "--out", dir.File("none"), "--video", dir.File("none.mp4")},
                  {"PATH=" + dir.File("empty")});
    // PATH names a folder that was not made, so no ffmpeg can be found even where one is
    // installed.
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "terrain-host: --video needs ffmpeg, which is not installed (Debian package ffmpeg)\n");
    EXPECT_FALSE(fs::exists(dir.File("none.mp4")));
    // The absent folder shows that ffmpeg is looked for before any output is prepared, not after
    // the frames have been rendered.
    EXPECT_FALSE(fs::exists(dir.File("none")));

    // An ffmpeg that fails after writing part of its output leaves no video behind.
    fs::create_directories(dir.File("broken"));
    // The empty loop leaves the last argument in $last, the place where ffmpeg takes its output
    // file. cat reads standard input to its end, so that a writer on the other side meets no
    // broken pipe and the failure is the exit code 1 alone.
    WriteText(dir.File("broken/ffmpeg"), "#!/bin/sh\nfor last; do :; done\necho partial > \"$last\"\ncat >/dev/null\n"
                                         "echo 'Conversion failed!' >&2\nexit 1\n");
    // Without the execute permission the shell script could not be started as a command.
    fs::permissions(dir.File("broken/ffmpeg"), fs::perms::owner_all);
    // The folder with the failing ffmpeg comes first in PATH and so wins over an installed one;
    // the system folders stay behind it because the script still needs cat.
    run = RunHost(
        {"play", dir.File("flight.srp"), "--out", dir.File("out"), "--size", "32x18", "--video", dir.File("bad.mp4")},
        {"PATH=" + dir.File("broken") + ":/usr/bin:/bin"});
    EXPECT_NE(run.ExitCode, 0);
    // Frames were already being rendered when ffmpeg failed, so the progress lines have to be
    // taken out before the rest is compared. What remains carries the words ffmpeg wrote to its
    // own stderr.
    EXPECT_EQ(WithoutProgress(run.Err),
              "terrain-host: cannot write the video " + dir.File("bad.mp4") + ": ffmpeg: Conversion failed!\n");
    // Neither the final name nor the one ending in .partial may remain: half a video under either
    // could be taken for a result.
    EXPECT_FALSE(fs::exists(dir.File("bad.mp4")));
    EXPECT_FALSE(fs::exists(dir.File("bad.mp4.partial")));
}

TEST(PlayCommand, BadInputGivesOneLineNamingTheFileAndEntry)
{
    TTempDir dir;
    WriteText(dir.File("ok.srp"), FlightScript(2));
    WriteText(dir.File("plain.txt"), "not a folder");
    WriteRaster(dir.File("far.tif"), "GTiff", SmallUtmRaster());
    WriteText(dir.File("bad-line.txt"), "0 10 20 30\n500 10 twenty 30\n");
    WriteText(dir.File("unsorted.txt"), "500 10 20 30\n100 40 50 60\n");
    WriteText(dir.File("empty.txt"), "# only a comment\n\n");
    // Opening a pipe for reading waits until someone writes to it, and nobody does here. A run
    // that opened the file before looking at its type would hang instead of failing.
    ASSERT_EQ(mkfifo(dir.File("fifo.txt").c_str(), 0600), 0);
    TRasterSpec near = SmallUtmRaster();
    // Apart from its place and its 30 m cells this is the raster of far.tif. The surround case
    // needs two rasters that both read well and do not overlap, so that the overlap is the only
    // thing left to refuse.
    near.GeoTransform = {400000, 30, 0, 4000000, 0, -30};
    WriteRaster(dir.File("near.tif"), "GTiff", near);
    const struct {
        const char* Name;
        const char* Script;  // nullptr: ok.srp
        std::vector<std::string> Options;
        std::string Message;  // the stderr line after the script's path, or the whole line
    } cases[] = {
        {"no [Path Data]", "[Path Parameters]\nPathType=Flight\n", {}, ": no [Path Data] section"},
        {"malformed entry",
         "[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\nFRAME-1=1:2:3:4:5:0:0:0\n",
         {},
         ": line 3, FRAME-1:"},
        {"not a number", "[Path Data]\nFRAME-0=1:2:3:4:x:6:0:0:0\n", {}, ": line 2, FRAME-0:"},
        {"no frames", "[Path Data]\n", {}, ": the [Path Data] section holds no frames"},
        {"non-finite",
         "[Path Data]\nFRAME-0=1:nan:3:4:5:6:0:0:0\n",
         {},
         ": line 2, FRAME-0: camera Y is not a finite number"},
        {"out folder under a file",
         nullptr,
         {"--out", dir.File("plain.txt") + "/frames"},
         "cannot make the output folder"},
        {"frames beyond the script", nullptr, {"--frames", "1-5"}, "--frames 1-5: "},
        {"video folder missing",
         nullptr,
         {"--video", dir.File("missing/v.mp4")},
         "cannot write " + dir.File("missing/v.mp4")},
        {"video of no known container",
         nullptr,
         {"--video", dir.File("v.avi")},
         "--video needs a file name ending in .mp4, .m4v, .mov or .mkv, not '" + dir.File("v.avi") + "'"},
        {"crf out of range", nullptr, {"--video", dir.File("v.mp4"), "--crf", "52"}, "--crf needs a whole number"},
        // Without a video a quality or a rate has no use, its default value as much as any other.
        {"crf without a video", nullptr, {"--crf", "20"}, "--crf needs --video FILE"},
        {"the default crf without a video", nullptr, {"--crf", "18"}, "--crf needs --video FILE"},
        {"fps without a video", nullptr, {"--fps", "29"}, "--fps needs --video FILE"},
        {"the default fps without a video", nullptr, {"--fps", "30"}, "--fps needs --video FILE"},
        {"bad size", nullptr, {"--size", "640"}, "--size needs WIDTHxHEIGHT"},
        {"PathType in lower case",
         "[Path Parameters]\nPathType=flight\n[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\n",
         {},
         ": PathType: 'flight' is not Flight, OutPanorama or InPanorama (letter case counts)"},
        {"depth sky without depth", nullptr, {"--depth-sky", "far"}, "--depth-sky needs --depth"},
        {"depth sky of another name",
         nullptr,
         {"--depth", "--depth-sky", "black"},
         "--depth-sky needs zero or far, not 'black'"},
        {"no out", nullptr, {"--no-out"}, "unknown option '--no-out'"},
        {"no samples", nullptr, {"--samples", "0"}, "--samples needs a whole number of rays a pixel, 1 to 64"},
        {"absurd samples", nullptr, {"--samples", "100000"}, "--samples needs a whole number of rays a pixel, 1 to 64"},
        {"sun azimuth beyond a turn", nullptr, {"--sun", "400,10"}, "--sun needs AZIMUTH,ALTITUDE in degrees"},
        {"sun under the horizon", nullptr, {"--sun", "90,-5"}, "altitude 0 to 90"},
        {"sun without altitude", nullptr, {"--sun", "90"}, "--sun needs AZIMUTH,ALTITUDE in degrees"},
        {"sun-at on no day", nullptr, {"--sun-at", "2023-02-29 10:00"}, "--sun-at needs \"YYYY-MM-DD HH:MM\""},
        {"sun-at without a time", nullptr, {"--sun-at", "2024-06-21"}, "--sun-at needs \"YYYY-MM-DD HH:MM\""},
        {"sun-at with a signed minute", nullptr, {"--sun-at", "2024-06-21 12:-5"}, "--sun-at needs \"YYYY-MM-DD"},
        {"sun-at with a signed hour", nullptr, {"--sun-at", "2024-06-21 +9:05"}, "--sun-at needs \"YYYY-MM-DD"},
        {"sun-at before year one", nullptr, {"--sun-at", "-001-06-21 12:00"}, "--sun-at needs \"YYYY-MM-DD"},
        {"sun-at out of the formula's years",
         nullptr,
         {"--sun-at", "1500-06-21 12:00"},
         "--sun-at needs a year from 1901 to 2099"},
        {"sun-at on the demo terrain",
         nullptr,
         {"--sun-at", "2024-06-21 09:00"},
         "--sun-at needs a terrain with a map projection"},
        {"sun and sun-at", nullptr, {"--sun", "90,10", "--sun-at", "2024-06-21 09:00"}, "give one of them"},
        {"unknown colours",
         nullptr,
         {"--colours", "pink"},
         "--colours needs ramp, natural, grey or a colour file, not 'pink' (no such file)"},
        {"sky of another name", nullptr, {"--sky", "cloudy"}, "--sky needs clear or flat, not 'cloudy'"},
        {"drape GDAL cannot read",
         nullptr,
         {"--drape", dir.File("plain.txt")},
         "--drape " + dir.File("plain.txt") + ": not a raster of a format terrain-host reads"},
        {"drape beside the terrain",
         nullptr,
         {"--drape", dir.File("far.tif")},
         "--drape " + dir.File("far.tif") + ": does not overlap the terrain"},
        {"colour file with a bad line",
         nullptr,
         {"--colours", dir.File("bad-line.txt")},
         "--colours " + dir.File("bad-line.txt") + ": line 2: red, green, blue and alpha must be whole numbers"},
        {"colour file going down",
         nullptr,
         {"--colours", dir.File("unsorted.txt")},
         "--colours " + dir.File("unsorted.txt") + ": line 2 goes down from line 1"},
        {"colour file without stops",
         nullptr,
         {"--colours", dir.File("empty.txt")},
         "--colours " + dir.File("empty.txt") + ": no colour stops in it"},
        {"colour file that is a pipe",
         nullptr,
         {"--colours", dir.File("fifo.txt")},
         "--colours " + dir.File("fifo.txt") + ": not a regular file"},
        {"no colour file of that name",
         nullptr,
         {"--colours", dir.File("naturel")},
         "--colours needs ramp, natural, grey or a colour file, not '" + dir.File("naturel") + "'"},
        {"surround beside the terrain",
         nullptr,
         {"--terrain", dir.File("near.tif"), "--surround", dir.File("far.tif")},
         "--surround " + dir.File("far.tif") + ": does not overlap the terrain"},
        {"surround GDAL cannot read",
         nullptr,
         {"--surround", dir.File("plain.txt")},
         "--surround " + dir.File("plain.txt") + ": not a raster of a format terrain-host reads"},
        {"surround that is a pipe",
         nullptr,
         {"--surround", dir.File("fifo.txt")},
         "--surround " + dir.File("fifo.txt") + ": not a regular file"},
        {"surround of a terrain without a map projection",
         nullptr,
         {"--surround", dir.File("far.tif")},
         "--surround " + dir.File("far.tif") + ": the terrain has no map projection"},
        {"no exaggeration", nullptr, {"--exaggerate", "0"}, "--exaggerate needs a factor above 0 and at most 100"},
        {"negative haze", nullptr, {"--haze", "-1"}, "--haze needs a strength of 0 (none) to 100"},
        {"water not a number", nullptr, {"--water", "high"}, "--water needs the water's elevation"},
    };
    for (const auto& c : cases) {
        // A case with a text of its own puts it into bad.srp, over the text of the case before.
        // The others play ok.srp, whose two frames are good, so that their refusal stems from the
        // options.
        const std::string script = c.Script ? dir.File("bad.srp") : dir.File("ok.srp");
        if (c.Script) WriteText(script, c.Script);
        std::vector<std::string> arguments = {"play", script};
        // Only the case that brings its own --out goes without the default one; otherwise the
        // option would be given twice.
        if (std::find(c.Options.begin(), c.Options.end(), "--out") == c.Options.end())
            arguments.insert(arguments.end(), {"--out", dir.File("out")});
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        const THostRun run = RunHost(arguments);
        EXPECT_EQ(run.ExitCode, 1) << c.Name;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << c.Name << ": " << run.Err;
        // rfind from position 0 can match only at the very start, so this asks for the prefix
        // there and not somewhere in the line.
        EXPECT_EQ(run.Err.rfind("terrain-host: ", 0), 0u) << c.Name << ": " << run.Err;
        EXPECT_TRUE(Contains(run.Err, c.Message)) << c.Name << ": " << run.Err;
        if (c.Script) {
            EXPECT_TRUE(Contains(run.Err, script)) << c.Name << ": the file is named: " << run.Err;
        }
        // All cases share the name out, so the folder must be absent after each one. Had one run
        // made it, the cases after it would fail as well.
        EXPECT_FALSE(fs::exists(dir.File("out"))) << c.Name << ": a refused run makes no output folder";
    }
}

// Heights scaled past a single's range are refused before any frame; a camera near that range plays.
TEST(PlayCommand, AnExaggerationBeyondASingleIsRefusedBeforeAnyFrame)
{
    TTempDir dir;
    // Elevations up to 1e37 on a 40 m grid, and a flight high above it.
    std::string asc = "ncols 4\nnrows 4\nxllcorner 0\nyllcorner 0\ncellsize 10\n";
    // Cell 5 is the peak, while the others hold ten times their number, 0 to 150. A hundredfold,
    // the peak is 1e39, past the largest single of about 3.4e38.
    for (int cell = 0; cell < 16; ++cell) asc += (cell == 5 ? "1e37" : std::to_string(cell * 10)) + " ";
    WriteText(dir.File("tall.asc"), asc + "\n");
    // This camera stands at a height of 100, which a hundredfold is only 10000. It is therefore
    // the ground, not the camera, that goes past the range in this case.
    WriteText(dir.File("tall.srp"), "[Path Data]\nFRAME-0=5:100:5:30:0:30:0:0:0\n");
    std::string high = "[Path Data]\n";
    // Ten cameras at a height of 3e38 still fit a single, but doubled they are at 6e38 and do not.
    // As all of them fail alike, the message names the first frame chosen, which is 3 with
    // --frames 3-9 and not 0.
    for (int m = 0; m < 10; ++m) high += "FRAME-" + std::to_string(m) + "=2000:3e38:10000:5000:900:4000:0:0:0\n";
    WriteText(dir.File("high.srp"), high);
    const struct {
        const char* Name;
        std::vector<std::string> Options;
        const char* Message;  // nullptr: it plays
    } cases[] = {
        {"cameras near a single's limit", {dir.File("high.srp")}, nullptr},
        {"those cameras doubled",
         {dir.File("high.srp"), "--exaggerate", "2", "--frames", "3-9"},
         "--exaggerate 2 takes the camera of frame 3 from 3e+38 to 6e+38"},
        {"tall ground a hundredfold",
         {dir.File("tall.srp"), "--terrain", dir.File("tall.asc"), "--exaggerate", "100"},
         "--exaggerate 100 takes the highest ground from 1e+37 to 1e+39"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"play"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        arguments.insert(arguments.end(), {"--out", dir.File("out"), "--size", "32x18"});
        const THostRun run = RunHost(arguments);
        if (c.Message == nullptr) {
            EXPECT_EQ(run.ExitCode, 0) << c.Name << ": " << run.Err;
            // The run that plays leaves the folder behind. It has to go, because the cases that
            // follow check that a refused run did not make it.
            fs::remove_all(dir.File("out"));
            continue;
        }
        EXPECT_EQ(run.ExitCode, 1) << c.Name;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << c.Name << ": " << run.Err;
        EXPECT_TRUE(Contains(run.Err, c.Message)) << c.Name << ": " << run.Err;
        EXPECT_FALSE(fs::exists(dir.File("out"))) << c.Name << ": refused before the first frame";
    }
}

// The sun placed by the date on a projected terrain: a frame by day, a refusal by night.
TEST(PlayCommand, SunAtPlacesTheSunOverAProjectedTerrain)
{
    TTempDir dir;
    TRasterSpec spec;
    spec.Width = spec.Height = 40;
    // Heights stay between 80 and 237: 100, give or take 20, plus 3 a row up to 117. The camera at
    // 300 is thus above the ground everywhere.
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 40; ++column)
            spec.Values.push_back(float(100 + 20 * std::sin(column * 0.3) * std::cos(row * 0.2) + 3 * row));
    // The sun's position needs a place on the earth. In UTM zone 33 an easting of 500000 is the
    // meridian 15 degrees east, and a northing of 4000000 is about 36 degrees north.
    spec.GeoTransform = {500000, 30, 0, 4000000, 0, -30};
    spec.Srs = "EPSG:32633";
    WriteRaster(dir.File("utm.tif"), "GTiff", spec);
    // Over the middle of the grid, at 300 m, looking east.
    WriteText(dir.File("flight.srp"), "[Path Data]\nFRAME-0=300:300:600:1000:150:600:0:0:0\n");
    // Both runs start from these arguments and differ only in the output folder and the hour, so
    // the refusal at night can come from nothing but the time.
    const std::vector<std::string> common = {"play", dir.File("flight.srp"), "--terrain", dir.File("utm.tif"), "--size",
                                             "64x36"};
    std::vector<std::string> day = common;
    day.insert(day.end(), {"--out", dir.File("day"), "--sun-at", "2024-06-21 09:30"});
    const THostRun byDay = RunHost(day);
    EXPECT_EQ(byDay.ExitCode, 0) << byDay.Err;
    EXPECT_TRUE(fs::exists(dir.File("day/frame-0000.png")));
    std::vector<std::string> night = common;
    // In June at this latitude the sun is down at 23:30 and up at 09:30, whether the hour is read
    // as UTC or as local time.
    night.insert(night.end(), {"--out", dir.File("night"), "--sun-at", "2024-06-21 23:30"});
    const THostRun byNight = RunHost(night);
    EXPECT_EQ(byNight.ExitCode, 1);
    EXPECT_TRUE(Contains(byNight.Err, "--sun-at: the sun is below the horizon")) << byNight.Err;
    EXPECT_EQ(std::count(byNight.Err.begin(), byNight.Err.end(), '\n'), 1) << byNight.Err;
    // The night is noticed before anything is written, so not even an empty folder is left.
    EXPECT_FALSE(fs::exists(dir.File("night")));
}

TEST(PlayCommand, WindowWithoutADisplayIsOneLine)
{
    TTempDir dir;
    WriteText(dir.File("ok.srp"), FlightScript(2));
    // An empty DISPLAY takes away the X server, and naming xcb keeps an inherited platform such as
    // offscreen from opening a window without one.
    const THostRun run = RunHost({"play", dir.File("ok.srp"), "--window"}, {"DISPLAY=", "QT_QPA_PLATFORM=xcb"});
    EXPECT_EQ(run.ExitCode, 1);
    // The whole of stderr is compared, so a message of Qt's own about its platform would fail the
    // test as well.
    EXPECT_EQ(run.Err, "terrain-host: --window needs a display: no X display (DISPLAY is not set)\n");
}

TEST(PlayCommand, HelpHasTheUsualLayout)
{
    const THostRun run = RunHost({"play", "--help"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out.rfind("Usage: terrain-host play SCRIPT", 0), 0u) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "\nOptions:\n"));
    for (const char* option :
         {"--terrain",   "--out",    "--size",       "--fov",        "--frames",       "--depth",
          "--depth-sky", "--video",  "--fps",        "--crf",        "--window",       "--samples",
          "--sun",       "--sun-at", "--no-shadows", "--sky",        "--no-occlusion", "--flat-earth",
          "--colours",   "--drape",  "--water",      "--exaggerate", "--haze"})
        EXPECT_TRUE(Contains(run.Out, std::string("  ") + option)) << option;
    // The general help must list the command too, since that is where a user finds out that it
    // exists.
    EXPECT_TRUE(Contains(RunHost({"--help"}).Out, "  play "));
}

}  // namespace
