// The live preview on Qt's offscreen platform over the demo terrain: a saved script opens the player
// window playing it; a broken or partial one is reported and leaves the flight shown; a later script
// takes its place, also after the window was closed; and scripts saved into the watched folder reach
// it through the event loop.
#include "host/player/live_preview.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <sstream>

#include "flight/script_frames.h"
#include "host/dem/terrain_options.h"
#include "host/player/player_window.h"
#include "host_test_support.h"
#include "offscreen_application.h"
#include "support/test_files.h"
#include "tools/flight_command_support.h"

namespace {

std::string Flight(int count, int east)
{
    std::ostringstream text;
    text << "[Path Parameters]\nPathType=Flight\n[Path Data]\n";
    for (int m = 0; m < count; ++m)
        text << "FRAME-" << m << "=" << east + 60 * m << ":1500:10000:" << east + 3000 << ":900:4000:0:0:0\n";
    return text.str();
}

std::string Title(const TLivePreview& preview)
{
    return preview.Window() ? preview.Window()->windowTitle().toStdString() : "";
}

TEST(LivePreview, ShowsEachScriptAndKeepsTheFlightThroughBrokenOnes)
{
    NeedOffscreenApplication();
    TTempDir dir;
    const THostTerrain terrain = LoadChosenTerrain({});
    TLivePreview preview(terrain, dir.File("elsewhere"));

    // Broken before anything was shown: no window.
    WriteText(dir.File("broken.srp"), "[Path Data]\nFRAME-0=1:2:3\n");
    testing::internal::CaptureStderr();
    preview.Show(dir.File("broken.srp"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "terrain-host: preview: " + dir.File("broken.srp") +
                  ": line 2, FRAME-0: 3 numbers where a frame has 9 (camera X:Y:Z, target X:Y:Z, 0:0:0)\n");
    EXPECT_EQ(preview.Window(), nullptr);

    WriteText(dir.File("first.srp"), Flight(40, 2000));
    preview.Show(dir.File("first.srp"));
    ASSERT_NE(preview.Window(), nullptr);
    EXPECT_TRUE(preview.Window()->isVisible());
    EXPECT_TRUE(preview.Window()->Playback().Playing());
    EXPECT_EQ(preview.Window()->Playback().Count(), 40);
    EXPECT_EQ(Title(preview),
              "first.srp - frame 0 - terrain-host preview - the film: 40 frames, 1.33 s at 30 frames/s");

    // A partial file and a missing one: reported in the window, the flight stays.
    WriteText(dir.File("partial.srp"), Flight(40, 2000).substr(0, 70));
    testing::internal::CaptureStderr();
    preview.Show(dir.File("partial.srp"));
    preview.Show(dir.File("gone.srp"));
    std::istringstream reported(testing::internal::GetCapturedStderr());
    int lines = 0;
    for (std::string line; std::getline(reported, line);) lines += line.rfind("terrain-host: preview: ", 0) == 0;
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(preview.Window()->Playback().Count(), 40);
    EXPECT_EQ(Title(preview).rfind("first.srp - frame ", 0), 0u) << Title(preview);
    EXPECT_TRUE(preview.Window()->Note().startsWith("Not shown: ")) << preview.Window()->Note().toStdString();
    EXPECT_TRUE(preview.Window()->Note().contains("gone.srp"));

    // Closed, it stops; the next good one opens it again, playing from its first frame, the note gone.
    preview.Window()->close();
    EXPECT_FALSE(preview.Window()->Playback().Playing());
    WriteText(dir.File("second.srp"), Flight(25, 4000));
    preview.Show(dir.File("second.srp"));
    EXPECT_TRUE(preview.Window()->isVisible());
    EXPECT_TRUE(preview.Window()->Playback().Playing());
    EXPECT_EQ(preview.Window()->Playback().Count(), 25);
    EXPECT_EQ(preview.Window()->Playback().Frame(0).CameraX, 4000);
    EXPECT_EQ(Title(preview), "second.srp - frame 0 - terrain-host preview - the film: 25 frames, 0.83 s at 30 "
                              "frames/s");
    EXPECT_TRUE(preview.Window()->Note().isEmpty());
}

// A script with a film recipe is shown as its film: timed and held above the ground as retime and
// lift make it from the same recipe, the host's own film options overriding the recipe's.
TEST(LivePreview, ShowsTheFilmOfTheRecipeAndTheHostsOptions)
{
    NeedOffscreenApplication();
    TTempDir dir;
    const THostTerrain terrain = LoadChosenTerrain({});
    TLivePreview preview(terrain, dir.File("elsewhere"), {"--fps", "24", "--colours", "natural"});
    WriteText(dir.File("film.srp"),
              flight_commands::BunchedFlight() + "[Film]\nspeed=600\nfps=12\nterrain-follow=250\nsize=320x180\n");
    preview.Show(dir.File("film.srp"));
    ASSERT_NE(preview.Window(), nullptr);

    ASSERT_EQ(RunHost({"retime", dir.File("film.srp"), "--fps", "24", "--out", dir.File("timed.srp")}).ExitCode, 0);
    ASSERT_EQ(RunHost({"lift", dir.File("timed.srp"), "--out", dir.File("low.srp")}).ExitCode, 0);
    const std::vector<TScriptFrame> film = ReadScriptFrames(dir.File("low.srp"));
    ASSERT_GT(film.size(), 100u);
    const TPlayback& shown = preview.Window()->Playback();
    ASSERT_EQ(shown.Count(), int(film.size()));
    for (const size_t m : {size_t(0), film.size() / 2, film.size() - 1}) {
        EXPECT_EQ(shown.Frame(int(m)).CameraX, film[m].CameraX) << m;
        EXPECT_EQ(shown.Frame(int(m)).CameraY, film[m].CameraY) << m;
        EXPECT_EQ(shown.Frame(int(m)).TargetZ, film[m].TargetZ) << m;
    }
    EXPECT_EQ(
        Title(preview).rfind(
            "film.srp - frame 0 - terrain-host preview - the film: " + std::to_string(film.size()) + " frames, ", 0),
        0u)
        << Title(preview);
    EXPECT_NE(Title(preview).find(" s at 24 frames/s"), std::string::npos) << Title(preview);

    // A recipe that does not read is reported, and the film shown stays.
    WriteText(dir.File("bad.srp"), flight_commands::BunchedFlight() + "[Film]\nspeed=fast\n");
    testing::internal::CaptureStderr();
    preview.Show(dir.File("bad.srp"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[Film] speed=fast: --speed needs"), std::string::npos);
    EXPECT_EQ(shown.Count(), int(film.size()));
}

TEST(LivePreview, ScriptsSavedIntoTheFolderReachIt)
{
    NeedOffscreenApplication();
    TTempDir dir;
    const THostTerrain terrain = LoadChosenTerrain({});
    TLivePreview preview(terrain, dir.File(""));
    WriteText(dir.File("flight.srp"), Flight(30, 2000));
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (preview.Window() != nullptr) loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(60000, &loop, [&] { loop.quit(); });
    loop.exec();
    ASSERT_NE(preview.Window(), nullptr) << "no window within 60 s";
    EXPECT_EQ(Title(preview).rfind("flight.srp - frame 0 - terrain-host preview - the film: 30 frames", 0), 0u);
}

}  // namespace
