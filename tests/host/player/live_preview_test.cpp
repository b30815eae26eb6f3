// The live preview on Qt's offscreen platform over the demo terrain: a saved script opens the player
// window playing it; a broken or partial one is reported and leaves the flight shown; a later script
// takes its place, also after the window was closed; and scripts saved into the watched folder reach
// it through the event loop.
#include "host/player/live_preview.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <sstream>

#include "host/dem/terrain_options.h"
#include "host/player/player_window.h"
#include "host_test_support.h"
#include "offscreen_application.h"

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
    EXPECT_EQ(Title(preview), "first.srp - frame 0 - terrain-host preview");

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
    EXPECT_EQ(Title(preview), "second.srp - frame 0 - terrain-host preview");
    EXPECT_TRUE(preview.Window()->Note().isEmpty());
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
    EXPECT_EQ(Title(preview), "flight.srp - frame 0 - terrain-host preview");
}

}  // namespace
