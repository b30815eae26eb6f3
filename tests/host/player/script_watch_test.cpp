// Which scripts of a folder the live preview sees saved: the snapshot's comparison, and the watch on a
// real folder in Qt's event loop (offscreen) for saves by rename, rewrites in place and files that are
// not scripts.
#include "host/player/script_watch.h"

#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>

#include "host_test_support.h"
#include "offscreen_application.h"

namespace {

namespace fs = std::filesystem;

TEST(ScriptSnapshot, NewAndRewrittenScriptsTheNewestLast)
{
    const TScriptSnapshot before = {
        {"same.srp", {100, 10, 1}},    {"longer.srp", {100, 10, 2}},  {"later.srp", {100, 10, 3}},
        {"renamed.srp", {100, 10, 4}}, {"removed.srp", {100, 10, 5}},
    };
    const TScriptSnapshot now = {
        {"same.srp", {100, 10, 1}},
        {"longer.srp", {100, 11, 2}},   // written again within the clock's tick, but longer
        {"later.srp", {300, 10, 3}},    // the newest change
        {"renamed.srp", {100, 10, 9}},  // a new file renamed into place
        {"new.srp", {200, 10, 6}},
    };
    EXPECT_EQ(ChangedScripts(before, now),
              (std::vector<std::string>{"longer.srp", "renamed.srp", "new.srp", "later.srp"}));
    EXPECT_TRUE(ChangedScripts(now, now).empty());
    EXPECT_EQ(ChangedScripts({}, {{"a.srp", {1, 1, 1}}}), std::vector<std::string>{"a.srp"});
}

TEST(ScriptSnapshot, OnlyTheFolderOwnScriptFiles)
{
    TTempDir dir;
    for (const char* name : {"a.srp", "B.SRP", "notes.txt", ".a.srp.4242-0-17", "a.srp.XyZ123", "srp", ".hidden.srp"})
        WriteText(dir.File(name), "x");
    fs::create_directories(dir.File("folder.srp"));
    fs::create_symlink(dir.File("a.srp"), dir.File("link.srp"));
    std::vector<std::string> names;
    for (const auto& [name, stamp] : TakeScriptSnapshot(dir.File(""))) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"B.SRP", "a.srp", "link.srp"}));
    EXPECT_TRUE(TakeScriptSnapshot(dir.File("missing")).empty());
}

// Runs the event loop until the watch has reported `count` paths, or 60 seconds have passed.
class TWatchRecorder {
public:
    explicit TWatchRecorder(const std::string& folder)
        : FWatch(
              folder, [this](const std::string& path) { Record(fs::path(path).filename().string()); },
              [this](bool gone) { Record(gone ? "(gone)" : "(back)"); })
    {}
    void WaitFor(size_t count)
    {
        FWanted = count;
        if (Paths.size() >= count) return;
        QTimer::singleShot(60000, &FLoop, [this] { FLoop.quit(); });
        FLoop.exec();
    }
    std::vector<std::string> Paths;

private:
    void Record(const std::string& what)
    {
        Paths.push_back(what);
        if (Paths.size() >= FWanted) FLoop.quit();
    }
    QEventLoop FLoop;
    size_t FWanted = 1;
    TScriptWatch FWatch;
};

TEST(ScriptWatch, ReportsEachScriptSavedSinceItBegan)
{
    NeedOffscreenApplication();
    TTempDir dir;
    WriteText(dir.File("old.srp"), "there before the watch");
    TWatchRecorder recorder(dir.File(""));

    // Saved as the dialog saves: a hidden temporary file renamed into place.
    WriteText(dir.File(".first.srp.77-0-1"), "[Path Data]\n");
    fs::rename(dir.File(".first.srp.77-0-1"), dir.File("first.srp"));
    recorder.WaitFor(1);
    // Nothing else is a script: a text file, a folder; then a second script.
    WriteText(dir.File("notes.txt"), "x");
    fs::create_directories(dir.File("folder.srp"));
    WriteText(dir.File("second.srp"), "[Path Data]\n");
    recorder.WaitFor(2);
    // The first written again in place, longer: the same file, seen again.
    {
        std::FILE* file = std::fopen(dir.File("first.srp").c_str(), "r+");
        ASSERT_NE(file, nullptr);
        std::fputs("[Path Data]\nFRAME-0=1:2:3:4:5:6:0:0:0\n", file);
        std::fclose(file);
    }
    recorder.WaitFor(3);
    // The old one saved over.
    WriteText(dir.File(".old.srp.1"), "new");
    fs::rename(dir.File(".old.srp.1"), dir.File("old.srp"));
    recorder.WaitFor(4);
    EXPECT_EQ(recorder.Paths, (std::vector<std::string>{"first.srp", "second.srp", "first.srp", "old.srp"}));
}

// The folder removed is said to be gone, once; a folder made again at its path is watched again, and
// the scripts saved into it are seen. So is a folder put in its place by a rename.
TEST(ScriptWatch, AFolderThatGoesIsSaidToAndWatchedAgainWhenItComesBack)
{
    NeedOffscreenApplication();
    TTempDir dir;
    const std::string folder = dir.File("work");
    fs::create_directories(folder);
    TWatchRecorder recorder(folder);
    fs::remove_all(folder);
    recorder.WaitFor(1);
    fs::create_directories(folder);
    WriteText(folder + "/first.srp", "[Path Data]\n");
    recorder.WaitFor(3);
    // Another folder put in its place in one step (the old one renamed away), a script saved into it.
    fs::create_directories(dir.File("other"));
    ASSERT_EQ(::renameat2(AT_FDCWD, dir.File("other").c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE), 0);
    WriteText(folder + "/second.srp", "[Path Data]\n");
    recorder.WaitFor(4);
    EXPECT_EQ(recorder.Paths, (std::vector<std::string>{"(gone)", "(back)", "first.srp", "second.srp"}));
}

}  // namespace
