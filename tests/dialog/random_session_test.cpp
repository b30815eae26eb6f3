// Long random sessions through the dialog's own handlers on the offscreen platform: presses, drags and
// releases on the plan view and the chart with every button and modifier, the command buttons, saves
// into a temporary folder, loads of the saved files and of corrupted copies, and junk typed into the
// settings. After every event the path state must be within its bounds and every message one of the
// system's own; every file saved must load back to the path it was saved from. Run under the
// sanitizers, a read or write outside the point lists, the frame buffer or the grid stops the run.
//
// A failure names its seed; CORVANE_SESSION_SEED=<seed> runs that seed alone (CORVANE_SESSION_EVENTS
// sets the events per seed).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chart/xy_graph_widget.h"
#include "dialog/makepath.h"
#include "dialog/path_box.h"
#include "dialog/spin_edit.h"
#include "fuzz/own_messages.h"
#include "support/fake_controls.h"
#include "support/fake_prompts.h"
#include "support/mouse_events.h"
#include "support/recording_canvas.h"
#include "support/test_files.h"
#include "support/test_terrain.h"
#include "terrain/flat_image.h"

namespace {

// Also the limit above which Seeds() appends a replay seed of its own.
constexpr int SeedCount = 20;
// The test's demands on points, flights, saves and loads hold only for runs of at least this many
// events.
constexpr int EventsPerSeed = 5000;  // 20 x 5000 = 10^5 events in a full run

// An unset or empty variable gives the fallback. Text that does not start with a number reads as
// 0, which as a seed selects nothing and as an event count runs no event.
int EnvInt(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

// What a saved file must load back to.
struct TSavedPath {
    std::string File;
    int32_t PathType = 0;
    int32_t PointCount = 0;
    // These lists start at index 0 while the model's start at 1: point i of the path is entry i -
    // 1 here.
    std::vector<TPathPoint> Control, View;
    int Height = 0, MinHeight = 0;
    std::string Speed;
};

// Equal values; a zero is written "0", so -0 from a loaded file comes back as 0.
bool SamePoint(const TPathPoint& a, const TPathPoint& b)
{
    // Comparing with == also makes a NaN coordinate differ from itself, so a NaN in a path counts
    // as a change.
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

// The text a setting reads back as: blanks around a value are not part of it, line breaks never written.
std::string AsReadBack(std::string text)
{
    // Line breaks go first, then the blanks at both ends: " \tFa\nst " becomes " \tFast ", whose
    // first and last other characters are at 2 and 5, so 5 - 2 + 1 = 4 characters, "Fast", remain.
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n') out += c;
    const size_t first = out.find_first_not_of(" \t");
    // Text of blanks alone has no first character to keep; without this return, substr would be
    // given npos and throw.
    if (first == std::string::npos) return "";
    return out.substr(first, out.find_last_not_of(" \t") - first + 1);
}

// One session: Step plays an event, Check examines the state it left, and Run repeats the two.
// Every random choice draws from FRng, so adding, removing or reordering a single draw changes
// what a given seed plays from there on.
class TSession {
public:
    explicit TSession(uint64_t seed) : FRng(seed)
    {
        // Grids down to a single cell, 1 x 1, are among those drawn.
        const int width = Pick(1, 60), depth = Pick(1, 60);
        FTerrain =
            TestTerrain::Ramp(width, depth, static_cast<float>(Pick(-300, 300)), -500, 200, 1500 + Pick(0, 5000), 1200);
        // The dialog takes ownership through the unique_ptr on the next line. The raw pointer
        // stays behind to queue answers and read messages, and is good only while FDialog lives.
        FPrompts = new FakePrompts;
        FDialog = std::make_unique<TCreatePath>(FTerrain.View(), std::unique_ptr<TUiPrompts>(FPrompts));
        // What the run does before it shows the dialog.
        TFlatImage& image = *FDialog->FlatImage;
        image.SetFixSide(FDialog->PathGroup->width());
        image.SetGridSize(QPoint(width, depth));
        FDialog->LayPathBoxOverImage();
        // In the default rounding mode nearbyint takes a half to the even number: 200.5 becomes
        // 200.
        image.SetMinHeight(static_cast<int>(std::nearbyint(FTerrain.Info.MinElevation)));
        image.SetMaxHeight(static_cast<int>(std::nearbyint(FTerrain.Info.MaxElevation)));
        image.PlotGrid(FTerrain.Heights.data(), width, depth);
        image.DrawMap();
        FDialog->ShowMapOnPlanView();
    }

    // Runs events until the count is reached or a check fails; returns the failure, empty when none.
    std::string Run(int events)
    {
        if (!FFolder.isValid()) return "no temporary folder";
        if (!FDialog->ReadyForEditing()) return "the dialog is not ready for editing";
        // Event is a member so that the test can read it afterwards. A complete run leaves it at
        // events + 1, hence the Event - 1 in the test's report.
        for (Event = 1; Event <= events; ++Event) {
            std::string what = Step();
            FLog.push_back(std::to_string(Event) + ": " + what);
            if (FLog.size() > 12) FLog.pop_front();
            std::string failure = Check();
            // A broken bound found by Check is reported ahead of the verdict that a save or load
            // left during the step. FVerdict is never cleared, because the first one ends the run.
            if (failure.empty()) failure = FVerdict;
            if (!failure.empty()) {
                std::ostringstream out;
                out << failure << " at event " << Event << "; the last events:\n";
                for (const auto& line : FLog) out << "  " << line << "\n";
                return out.str();
            }
        }
        return "";
    }

    int Event = 0;
    // Saves counts every click on an enabled Save, refused ones included, and also numbers new
    // file names. Loads counts missing and corrupted files too.
    int Saves = 0, Loads = 0;
    // Generations counts the events after which a flight is present, not the presses of Generate:
    // one flight that stands for ten events adds ten.
    int SavesVerified = 0, MostPoints = 0, Generations = 0;

private:
    // Both ends are included, and low must not exceed high; callers that pass a size less 1 must
    // therefore know that the size is not 0.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(FRng); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(FRng); }
    TPathModel& Model() { return FDialog->Model(); }

    std::string Step()
    {
        // A press keeps the session in its drag until the release, so plan and chart drags never
        // overlap and no command, save or load falls inside one. With 0.75 for a move, a plan drag
        // has three moves on average before its release.
        if (FPlanPressed) return Chance(0.75) ? PlanMove() : PlanRelease();
        if (FChartPressed) return Chance(0.7) ? ChartMove() : ChartRelease();
        // Outside a drag, the shares in percent are 40 plan presses, 15 chart presses, 2 Reset, 9
        // Generate, 7 saves, 7 loads, 6 speed texts and 14 height texts.
        const int roll = Pick(0, 99);
        if (roll < 40) return PlanPress();
        if (roll < 55) return ChartPress();
        if (roll < 57) return Click(FDialog->ResetPath, "Reset");
        if (roll < 66) return Click(FDialog->Generate, "Generate");
        if (roll < 73) return SaveEvent();
        if (roll < 80) return LoadEvent();
        if (roll < 86) return SpeedEvent();
        return SpinEvent(Chance(0.5) ? FDialog->Height : FDialog->MinHeight);
    }

    // A position near a point in use (to grab it), anywhere on the view, or far outside it.
    QPoint PlanPosition(bool allowFar)
    {
        const int w = FDialog->PathBox->width(), h = FDialog->PathBox->height();
        const int n = Model().PointCount();
        if (n > 0 && Chance(0.45)) {
            // The point lists count from 1, so entry 0 is never picked, and the upper limit keeps
            // the index inside them.
            const int i = Pick(1, std::min(n, MaxPathPoints));
            const TPathPoint& p = Chance(0.5) ? Model().ControlPoints()[i] : Model().ViewPoints()[i];
            // Converting a NaN or a float beyond int's range to int is undefined, and a corrupted
            // file may bring in extreme coordinates. Such a point is passed over, and the position
            // comes from the choices below.
            if (std::isfinite(p.X) && std::isfinite(p.Z) && std::fabs(p.X) < 1e6 && std::fabs(p.Z) < 1e6)
                return {static_cast<int>(p.X) + Pick(-7, 7), static_cast<int>(p.Z) + Pick(-7, 7)};
        }
        // Only moves and releases ask for far positions: Qt keeps sending them to the widget where
        // the button went down, even when the pointer has left it. A press can still fall outside
        // when the point it aims at lies near or beyond the edge.
        if (allowFar && Chance(0.15)) return {Pick(-5000, 5000), Pick(-5000, 5000)};
        return {Pick(0, w - 1), Pick(0, h - 1)};
    }

    std::string PlanPress()
    {
        // Left is listed twice, so it gets half of the presses, and right and middle a quarter
        // each.
        static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
        FPlanButton = buttons[Pick(0, 3)];
        FPlanKeys = {};
        if (Chance(0.3)) FPlanKeys |= Qt::ShiftModifier;
        if (Chance(0.1)) FPlanKeys |= Qt::AltModifier;
        if (Chance(0.1)) FPlanKeys |= Qt::ControlModifier;
        // Qt includes the pressed button among those held at a press. Now and then the right
        // button is held as well, as if two were down together.
        Qt::MouseButtons held = FPlanButton;
        if (Chance(0.05)) held |= Qt::RightButton;
        // Qt reports the second press of a double click as an event type of its own, in place of a
        // press; it starts a drag here just as a press does.
        const bool twice = Chance(0.08);
        const QPoint at = PlanPosition(false);
        SendMouse(FDialog->PathBox, twice ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at, FPlanButton,
                  held, FPlanKeys);
        FPlanPressed = true;
        std::ostringstream out;
        out << "plan " << (twice ? "double-" : "") << "press button " << FPlanButton << " keys " << FPlanKeys.toInt()
            << " at " << at.x() << "," << at.y();
        return out.str();
    }

    std::string PlanMove()
    {
        const QPoint at = PlanPosition(true);
        // The move names no button of its own and carries the pressed one as held. The keys stay
        // those of the press for the whole drag.
        SendMouse(FDialog->PathBox, QEvent::MouseMove, at, Qt::NoButton, FPlanButton, FPlanKeys);
        return "plan move to " + std::to_string(at.x()) + "," + std::to_string(at.y());
    }

    std::string PlanRelease()
    {
        const QPoint at = PlanPosition(true);
        // At a release the button is named as the cause but is no longer among those held.
        SendMouse(FDialog->PathBox, QEvent::MouseButtonRelease, at, FPlanButton, Qt::NoButton, FPlanKeys);
        FPlanPressed = false;
        return "plan release at " + std::to_string(at.x()) + "," + std::to_string(at.y());
    }

    QPoint ChartPosition()
    {
        if (Chance(0.1)) return {Pick(-3000, 3000), Pick(-3000, 3000)};
        return {Pick(0, FDialog->FlightGraph->width() - 1), Pick(0, FDialog->FlightGraph->height() - 1)};
    }

    std::string ChartPress()
    {
        // The nested draws give left 50 percent, right 0.5 x 0.8 = 40 and middle 10.
        FChartButton = Chance(0.5) ? Qt::LeftButton : (Chance(0.8) ? Qt::RightButton : Qt::MiddleButton);
        const QPoint at = ChartPosition();
        SendMouse(FDialog->FlightGraph, QEvent::MouseButtonPress, at, FChartButton, FChartButton, {});
        FChartPressed = true;
        return "chart press button " + std::to_string(FChartButton) + " at " + std::to_string(at.x()) + "," +
               std::to_string(at.y());
    }

    std::string ChartMove()
    {
        const QPoint at = ChartPosition();
        SendMouse(FDialog->FlightGraph, QEvent::MouseMove, at, Qt::NoButton, FChartButton, {});
        return "chart move to " + std::to_string(at.x()) + "," + std::to_string(at.y());
    }

    std::string ChartRelease()
    {
        const QPoint at = ChartPosition();
        SendMouse(FDialog->FlightGraph, QEvent::MouseButtonRelease, at, FChartButton, Qt::NoButton, {});
        FChartPressed = false;
        return "chart release at " + std::to_string(at.x()) + "," + std::to_string(at.y());
    }

    std::string Click(QPushButton* button, const char* name)
    {
        // Read before the click, since the click's handler may itself enable or disable the
        // button.
        const bool enabled = button->isEnabled();
        button->click();  // a disabled button ignores the click, as it ignores the user
        return std::string(name) + (enabled ? "" : " (disabled)");
    }

    // Rolls 0 and 1 choose names that cannot be written, and there the save must be refused with a
    // message. Every other roll must succeed, and its file is then loaded back at once.
    std::string SaveEvent()
    {
        std::string name;
        const int roll = Pick(0, 19);
        if (roll == 0)
            name = FFolder.path().toStdString();  // the folder itself
        else if (roll == 1)
            name = FFolder.filePath("missing/flight.srp").toStdString();
        else if (!FSaved.empty() && roll < 8)
            name = FSaved[static_cast<size_t>(Pick(0, static_cast<int>(FSaved.size()) - 1))].File;  // over an old save
        else
            name = FFolder.filePath(QString("flight-%1.srp").arg(Saves)).toStdString();
        FPrompts->SaveAnswers.push_back(name);
        const bool enabled = FDialog->Save->isEnabled();
        const size_t messages = FPrompts->Messages.size();
        // Taken before the click, so that a change the save itself made to the path or settings
        // would show in the comparison.
        TSavedPath expected = Snapshot(name);
        FDialog->Save->click();
        // A disabled Save asks for no name; without this its answer would still be queued at the
        // next save.
        FPrompts->SaveAnswers.clear();
        if (!enabled) return "Save (disabled)";
        ++Saves;
        // A refusal shows only as a new message, so the counts before and after the click tell the
        // outcome.
        if (FPrompts->Messages.size() != messages) {
            if (roll > 1) FVerdict = "a save into the temporary folder failed: " + FPrompts->Messages.back().Text;
            return "Save to " + name + " (refused)";
        }
        if (roll <= 1) {
            FVerdict = "a save to " + name + " reported success";
            return "Save to " + name;
        }
        // The file now holds the new path. An older record under the same name would make later
        // loads compare against contents that are gone.
        std::erase_if(FSaved, [&](const TSavedPath& s) { return s.File == name; });
        FSaved.push_back(expected);
        FVerdict = LoadsBack(expected);
        ++SavesVerified;
        return "Save to " + name;
    }

    TSavedPath Snapshot(const std::string& file)
    {
        TSavedPath s;
        s.File = file;
        s.PathType = Model().PathType();
        s.PointCount = Model().PointCount();
        for (int i = 1; i <= s.PointCount; ++i) {
            s.Control.push_back(Model().ControlPoints()[i]);
            s.View.push_back(Model().ViewPoints()[i]);
        }
        // The file is expected to hold heights within 0 to 9999: a value of 12000 must come back
        // as 9999, and -5 as 0.
        s.Height = std::clamp(FDialog->HeightValue(), 0, 9999);
        s.MinHeight = std::clamp(FDialog->MinHeightValue(), 0, 9999);
        s.Speed = AsReadBack(FDialog->SpeedText());
        return s;
    }

    // Loads a saved file into a fresh model and compares it with what was saved.
    std::string LoadsBack(const TSavedPath& expected)
    {
        TPlanMapping grid(FTerrain.View());
        // The fresh model gets the dialog's own plan size, so both work with the same plan
        // dimensions.
        grid.SetPlanSize(FDialog->PathBox->width(), FDialog->PathBox->height());
        FakeControls controls;
        RecordingCanvas canvas;
        TXYGraph graph;
        FakePrompts prompts;
        TPathModel model(grid, controls, canvas, graph, prompts);
        model.FormCreate();
        model.LoadScript(expected.File);
        // These prompts are new and empty, so any message at all comes from this load.
        if (!prompts.Messages.empty()) return "a saved file does not load: " + prompts.Messages[0].Text;
        return Compare(expected, model, controls.Height, controls.MinHeight, controls.Speed);
    }

    // Serves both the fresh model of LoadsBack and the dialog's own model in LoadEvent, which is
    // why the settings arrive as separate arguments.
    static std::string Compare(const TSavedPath& e, const TPathModel& m, int height, int minHeight,
                               const std::string& speed)
    {
        if (m.PathType() != e.PathType) return "the path type changed through the file";
        // This must precede the loop: equal counts keep the index i - 1 within the saved lists.
        if (m.PointCount() != e.PointCount) return "the point count changed through the file";
        for (int i = 1; i <= e.PointCount; ++i)
            if (!SamePoint(m.ControlPoints()[i], e.Control[static_cast<size_t>(i - 1)]) ||
                !SamePoint(m.ViewPoints()[i], e.View[static_cast<size_t>(i - 1)]))
                return "point " + std::to_string(i) + " changed through the file";
        if (height != e.Height || minHeight != e.MinHeight) return "a height setting changed through the file";
        if (speed != e.Speed) return "the speed text \"" + e.Speed + "\" came back as \"" + speed + "\"";
        return "";
    }

    // Corrupts a copy of a saved file: flipped, inserted and removed bytes, a cut, NUL and non-UTF-8 bytes.
    std::string Corrupted(const std::string& bytes)
    {
        std::string out = bytes;
        // One to four damages follow each other, each applied to the result of the one before.
        for (int k = Pick(1, 4); k > 0; --k) {
            // A cut at position 0 or a long removal can leave nothing, and then there is no
            // position left to pick.
            if (out.empty()) break;
            const size_t at = static_cast<size_t>(Pick(0, static_cast<int>(out.size()) - 1));
            switch (Pick(0, 5)) {
            // Flips a single bit of the byte.
            case 0: out[at] = static_cast<char>(out[at] ^ (1 << Pick(0, 7))); break;
            case 1: out.insert(at, 1, '\0'); break;
            case 2: out.insert(at, "\xff\xfe\xc3"); break;
            case 3: out.erase(at, static_cast<size_t>(Pick(1, 40))); break;
            case 4: out.resize(at); break;
            // Repeats up to 80 bytes in front of themselves: two bytes from position 1 of "abcd"
            // give "abcbcd". This can double whole lines or parts of them.
            default: out.insert(at, out.substr(at, static_cast<size_t>(Pick(1, 80)))); break;
            }
        }
        return out;
    }

    std::string LoadEvent()
    {
        ++Loads;
        // Once a file has been saved, one load in ten names a missing file, four take an intact
        // save and five a corrupted copy. Only the intact ones have a known result to compare; for
        // the others Check still holds the state and the messages to their limits.
        const int roll = Pick(0, 9);
        if (FSaved.empty() || roll == 0) {
            FPrompts->OpenAnswers.push_back(FFolder.filePath("never-saved.srp").toStdString());
            FDialog->Load->click();
            return "Load of a missing file";
        }
        const TSavedPath& saved = FSaved[static_cast<size_t>(Pick(0, static_cast<int>(FSaved.size()) - 1))];
        if (roll < 5) {
            FPrompts->OpenAnswers.push_back(saved.File);
            const size_t messages = FPrompts->Messages.size();
            FDialog->Load->click();
            // Unlike LoadsBack, this load goes into a dialog already in use, so anything left over
            // from the earlier path type, point count or settings shows up in Compare.
            if (FPrompts->Messages.size() != messages)
                FVerdict = "a saved file does not load in the dialog: " + FPrompts->Messages.back().Text;
            else
                FVerdict =
                    Compare(saved, Model(), FDialog->HeightValue(), FDialog->MinHeightValue(), FDialog->SpeedText());
            return "Load of " + saved.File;
        }
        const std::string copy = FFolder.filePath("corrupted.srp").toStdString();
        WriteBytes(copy, Corrupted(ReadBytes(saved.File)));
        FPrompts->OpenAnswers.push_back(copy);
        FDialog->Load->click();
        return "Load of a corrupted copy of " + saved.File;
    }

    std::string Junk()
    {
        // The pieces are joined at random, so they also form signed and prefixed numbers such as
        // "-9" or "0x9". Some exceed a 32-bit int, and "\xff" is not valid UTF-8, which fromUtf8
        // turns into a replacement character.
        static const char* pieces[] = {" ",           "9",    "-",    "+",     "x",           "$",
                                       "0x",          "F",    ".",    "e",     "\xff",        "\xc3\xa9",
                                       "\t",          "Fast", "Slow", "Very ", "99999999999", "2147483648",
                                       "-2147483648", "0",    "\x01", "=",     "[",           ":"};
        std::string out;
        for (int k = Pick(0, 6); k > 0; --k) out += pieces[Pick(0, static_cast<int>(std::size(pieces)) - 1)];
        return out;
    }

    std::string SpeedEvent()
    {
        static const char* items[] = {"Very Slow", "Slow", "Moderate", "Fast", "Very Fast"};
        const std::string text = Chance(0.5) ? items[Pick(0, 4)] : Junk();
        FDialog->Speed->setEditText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return "Speed text \"" + text + "\"";
    }

    std::string SpinEvent(TSpinEdit* edit)
    {
        // The numbers reach well past both ends of the 0 to 9999 that Snapshot expects in a file.
        const std::string text = Chance(0.5) ? std::to_string(Pick(-20000, 20000)) : Junk();
        edit->findChild<QLineEdit*>()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        // Half of the time no end of editing is signalled, so the events that follow, a save or
        // Generate among them, meet a text that is still being typed.
        const bool leave = Chance(0.5);
        if (leave) emit edit->editingFinished();
        return std::string(edit == FDialog->Height ? "Height" : "MinHeight") + " text \"" + text + "\"" +
               (leave ? " and leave" : "");
    }

    std::string Check()
    {
        const TPathModel& m = FDialog->Model();
        if (m.PointCount() < 0 || m.PointCount() > MaxPathPoints)
            return "FPointCount " + std::to_string(m.PointCount());
        if (m.Selected() < 0 || m.Selected() > MaxPathPoints) return "FSelected " + std::to_string(m.Selected());
        // -1 is allowed as well as every frame index up to the last.
        if (m.LastFrame() < -1 || m.LastFrame() > LastFrameIndex) return "FLastFrame " + std::to_string(m.LastFrame());
        // Entry 0 of each list is no point: a write there is a write outside the list.
        const TPathPoint none{};
        if (!SamePoint(m.ControlPoints()[0], none) || !SamePoint(m.ViewPoints()[0], none))
            return "entry 0 of a point list was written";
        // The prompts keep all messages of the session, and SaveEvent and LoadEvent compare the
        // list's size, so it is not emptied; the index carries on where the previous check
        // stopped.
        for (size_t i = FCheckedMessages; i < FPrompts->Messages.size(); ++i)
            if (!IsOwnMessage(FPrompts->Messages[i].Text))
                return "a message not of the system's own: " + FPrompts->Messages[i].Text;
        FCheckedMessages = FPrompts->Messages.size();
        MostPoints = std::max(MostPoints, m.PointCount());
        if (m.LastFrame() > 0) ++Generations;
        return "";
    }

    std::mt19937_64 FRng;
    TestTerrain FTerrain;
    // Owned by the dialog, not by the session.
    FakePrompts* FPrompts = nullptr;
    // Declared after FTerrain, so the dialog is destroyed before the terrain whose view it was
    // given.
    std::unique_ptr<TCreatePath> FDialog;
    QTemporaryDir FFolder;
    std::vector<TSavedPath> FSaved;
    std::deque<std::string> FLog;
    // Set by SaveEvent and LoadEvent when a file does not behave as expected, and read by Run
    // after the step.
    std::string FVerdict;
    size_t FCheckedMessages = 0;
    // At most one of these is true; Step reads them to continue the drag.
    bool FPlanPressed = false, FChartPressed = false;
    Qt::MouseButton FPlanButton = Qt::LeftButton, FChartButton = Qt::LeftButton;
    Qt::KeyboardModifiers FPlanKeys;
};

class RandomSession : public ::testing::TestWithParam<int> {};

TEST_P(RandomSession, StaysWithinBoundsAndEverySaveLoadsBack)
{
    const int seed = GetParam();
    const int only = EnvInt("CORVANE_SESSION_SEED", 0);
    // Seeds() has already made an instance for the chosen seed; the others are skipped here.
    if (only != 0 && only != seed) GTEST_SKIP() << "CORVANE_SESSION_SEED selects seed " << only;
    TSession session(static_cast<uint64_t>(seed));
    const int events = EnvInt("CORVANE_SESSION_EVENTS", EventsPerSeed);
    const std::string failure = session.Run(events);
    EXPECT_EQ(failure, "") << "seed " << seed << " failed; replay it with CORVANE_SESSION_SEED=" << seed;
    // The session reached what it is meant to test: flights generated, saved and loaded back.
    if (events >= EventsPerSeed) {
        // A session that stayed within bounds but never built a path or saved one would prove
        // little, so a full-length run must also show some coverage.
        EXPECT_GE(session.MostPoints, 4) << "seed " << seed;
        EXPECT_GT(session.Generations, 0) << "seed " << seed;
        EXPECT_GT(session.SavesVerified, 0) << "seed " << seed;
        EXPECT_GT(session.Loads, 0) << "seed " << seed;
    }
    std::printf("seed %d: %d events, %d saves loaded back, %d loads, up to %d points\n", seed, session.Event - 1,
                session.SavesVerified, session.Loads, session.MostPoints);
    RecordProperty("events", session.Event - 1);
}

// Seeds 1..20, or the one chosen for a replay (which may lie outside that range).
std::vector<int> Seeds()
{
    std::vector<int> seeds;
    for (int s = 1; s <= SeedCount; ++s) seeds.push_back(s);
    const int only = EnvInt("CORVANE_SESSION_SEED", 0);
    // Only a seed above 20 needs adding: 37 gives 21 instances, of which 20 skip themselves. A
    // seed from 1 to 20 is already in the list and would otherwise appear twice.
    if (only > SeedCount) seeds.push_back(only);
    return seeds;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSession, ::testing::ValuesIn(Seeds()));

}  // namespace
