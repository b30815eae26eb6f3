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

constexpr int SeedCount = 20;
constexpr int EventsPerSeed = 5000;  // 20 x 5000 = 10^5 events in a full run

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
    std::vector<TPathPoint> Control, View;
    int Height = 0, MinHeight = 0;
    std::string Speed;
};

// Equal values; a zero is written "0", so -0 from a loaded file comes back as 0.
bool SamePoint(const TPathPoint& a, const TPathPoint& b)
{
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

// The text a setting reads back as: blanks around a value are not part of it, line breaks never written.
std::string AsReadBack(std::string text)
{
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n') out += c;
    const size_t first = out.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return out.substr(first, out.find_last_not_of(" \t") - first + 1);
}

class TSession {
public:
    explicit TSession(uint64_t seed) : Rng(seed)
    {
        const int width = Pick(1, 60), depth = Pick(1, 60);
        Terrain =
            TestTerrain::Ramp(width, depth, static_cast<float>(Pick(-300, 300)), -500, 200, 1500 + Pick(0, 5000), 1200);
        Prompts = new FakePrompts;
        Dialog = std::make_unique<TCreatePath>(Terrain.View(), std::unique_ptr<TUiPrompts>(Prompts));
        // What the run does before it shows the dialog.
        TFlatImage& image = *Dialog->FlatImage;
        image.SetFixSide(Dialog->PathGroup->width());
        image.SetGridSize(QPoint(width, depth));
        Dialog->LayPathBoxOverImage();
        image.SetMinHeight(static_cast<int>(std::nearbyint(Terrain.Info.MinElevation)));
        image.SetMaxHeight(static_cast<int>(std::nearbyint(Terrain.Info.MaxElevation)));
        image.PlotGrid(Terrain.Heights.data(), width, depth);
        image.DrawMap();
        Dialog->ShowMapOnPlanView();
    }

    // Runs events until the count is reached or a check fails; returns the failure, empty when none.
    std::string Run(int events)
    {
        if (!Folder.isValid()) return "no temporary folder";
        if (!Dialog->ReadyForEditing()) return "the dialog is not ready for editing";
        for (Event = 1; Event <= events; ++Event) {
            std::string what = Step();
            Log.push_back(std::to_string(Event) + ": " + what);
            if (Log.size() > 12) Log.pop_front();
            std::string failure = Check();
            if (failure.empty()) failure = Verdict;
            if (!failure.empty()) {
                std::ostringstream out;
                out << failure << " at event " << Event << "; the last events:\n";
                for (const auto& line : Log) out << "  " << line << "\n";
                return out.str();
            }
        }
        return "";
    }

    int Event = 0;
    int Saves = 0, Loads = 0;
    int SavesVerified = 0, MostPoints = 0, Generations = 0;

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Rng); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(Rng); }
    TPathModel& Model() { return Dialog->Model(); }

    std::string Step()
    {
        if (PlanPressed) return Chance(0.75) ? PlanMove() : PlanRelease();
        if (ChartPressed) return Chance(0.7) ? ChartMove() : ChartRelease();
        const int roll = Pick(0, 99);
        if (roll < 40) return PlanPress();
        if (roll < 55) return ChartPress();
        if (roll < 57) return Click(Dialog->ResetPath, "Reset");
        if (roll < 66) return Click(Dialog->Generate, "Generate");
        if (roll < 73) return SaveEvent();
        if (roll < 80) return LoadEvent();
        if (roll < 86) return SpeedEvent();
        return SpinEvent(Chance(0.5) ? Dialog->Height : Dialog->MinHeight);
    }

    // A position near a point in use (to grab it), anywhere on the view, or far outside it.
    QPoint PlanPosition(bool allowFar)
    {
        const int w = Dialog->PathBox->width(), h = Dialog->PathBox->height();
        const int n = Model().FPointCount();
        if (n > 0 && Chance(0.45)) {
            const int i = Pick(1, std::min(n, MaxPathPoints));
            const TPathPoint& p = Chance(0.5) ? Model().FControlPoints()[i] : Model().FViewPoints()[i];
            if (std::isfinite(p.X) && std::isfinite(p.Z) && std::fabs(p.X) < 1e6 && std::fabs(p.Z) < 1e6)
                return {static_cast<int>(p.X) + Pick(-7, 7), static_cast<int>(p.Z) + Pick(-7, 7)};
        }
        if (allowFar && Chance(0.15)) return {Pick(-5000, 5000), Pick(-5000, 5000)};
        return {Pick(0, w - 1), Pick(0, h - 1)};
    }

    std::string PlanPress()
    {
        static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
        PlanButton = buttons[Pick(0, 3)];
        PlanKeys = {};
        if (Chance(0.3)) PlanKeys |= Qt::ShiftModifier;
        if (Chance(0.1)) PlanKeys |= Qt::AltModifier;
        if (Chance(0.1)) PlanKeys |= Qt::ControlModifier;
        Qt::MouseButtons held = PlanButton;
        if (Chance(0.05)) held |= Qt::RightButton;
        const bool twice = Chance(0.08);
        const QPoint at = PlanPosition(false);
        SendMouse(Dialog->PathBox, twice ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at, PlanButton, held,
                  PlanKeys);
        PlanPressed = true;
        std::ostringstream out;
        out << "plan " << (twice ? "double-" : "") << "press button " << PlanButton << " keys " << PlanKeys.toInt()
            << " at " << at.x() << "," << at.y();
        return out.str();
    }

    std::string PlanMove()
    {
        const QPoint at = PlanPosition(true);
        SendMouse(Dialog->PathBox, QEvent::MouseMove, at, Qt::NoButton, PlanButton, PlanKeys);
        return "plan move to " + std::to_string(at.x()) + "," + std::to_string(at.y());
    }

    std::string PlanRelease()
    {
        const QPoint at = PlanPosition(true);
        SendMouse(Dialog->PathBox, QEvent::MouseButtonRelease, at, PlanButton, Qt::NoButton, PlanKeys);
        PlanPressed = false;
        return "plan release at " + std::to_string(at.x()) + "," + std::to_string(at.y());
    }

    QPoint ChartPosition()
    {
        if (Chance(0.1)) return {Pick(-3000, 3000), Pick(-3000, 3000)};
        return {Pick(0, Dialog->FlightGraph->width() - 1), Pick(0, Dialog->FlightGraph->height() - 1)};
    }

    std::string ChartPress()
    {
        ChartButton = Chance(0.5) ? Qt::LeftButton : (Chance(0.8) ? Qt::RightButton : Qt::MiddleButton);
        const QPoint at = ChartPosition();
        SendMouse(Dialog->FlightGraph, QEvent::MouseButtonPress, at, ChartButton, ChartButton, {});
        ChartPressed = true;
        return "chart press button " + std::to_string(ChartButton) + " at " + std::to_string(at.x()) + "," +
               std::to_string(at.y());
    }

    std::string ChartMove()
    {
        const QPoint at = ChartPosition();
        SendMouse(Dialog->FlightGraph, QEvent::MouseMove, at, Qt::NoButton, ChartButton, {});
        return "chart move to " + std::to_string(at.x()) + "," + std::to_string(at.y());
    }

    std::string ChartRelease()
    {
        const QPoint at = ChartPosition();
        SendMouse(Dialog->FlightGraph, QEvent::MouseButtonRelease, at, ChartButton, Qt::NoButton, {});
        ChartPressed = false;
        return "chart release at " + std::to_string(at.x()) + "," + std::to_string(at.y());
    }

    std::string Click(QPushButton* button, const char* name)
    {
        const bool enabled = button->isEnabled();
        button->click();  // a disabled button ignores the click, as it ignores the user
        return std::string(name) + (enabled ? "" : " (disabled)");
    }

    std::string SaveEvent()
    {
        std::string name;
        const int roll = Pick(0, 19);
        if (roll == 0)
            name = Folder.path().toStdString();  // the folder itself
        else if (roll == 1)
            name = Folder.filePath("missing/flight.srp").toStdString();
        else if (!Saved.empty() && roll < 8)
            name = Saved[static_cast<size_t>(Pick(0, static_cast<int>(Saved.size()) - 1))].File;  // over an old save
        else
            name = Folder.filePath(QString("flight-%1.srp").arg(Saves)).toStdString();
        Prompts->SaveAnswers.push_back(name);
        const bool enabled = Dialog->Save->isEnabled();
        const size_t messages = Prompts->Messages.size();
        TSavedPath expected = Snapshot(name);
        Dialog->Save->click();
        Prompts->SaveAnswers.clear();
        if (!enabled) return "Save (disabled)";
        ++Saves;
        if (Prompts->Messages.size() != messages) {
            if (roll > 1) Verdict = "a save into the temporary folder failed: " + Prompts->Messages.back().Text;
            return "Save to " + name + " (refused)";
        }
        if (roll <= 1) {
            Verdict = "a save to " + name + " reported success";
            return "Save to " + name;
        }
        std::erase_if(Saved, [&](const TSavedPath& s) { return s.File == name; });
        Saved.push_back(expected);
        Verdict = LoadsBack(expected);
        ++SavesVerified;
        return "Save to " + name;
    }

    TSavedPath Snapshot(const std::string& file)
    {
        TSavedPath s;
        s.File = file;
        s.PathType = Model().FPathType();
        s.PointCount = Model().FPointCount();
        for (int i = 1; i <= s.PointCount; ++i) {
            s.Control.push_back(Model().FControlPoints()[i]);
            s.View.push_back(Model().FViewPoints()[i]);
        }
        s.Height = std::clamp(Dialog->HeightValue(), 0, 9999);
        s.MinHeight = std::clamp(Dialog->MinHeightValue(), 0, 9999);
        s.Speed = AsReadBack(Dialog->SpeedText());
        return s;
    }

    // Loads a saved file into a fresh model and compares it with what was saved.
    std::string LoadsBack(const TSavedPath& expected)
    {
        TPlanMapping grid(Terrain.View());
        grid.SetPlanSize(Dialog->PathBox->width(), Dialog->PathBox->height());
        FakeControls controls;
        RecordingCanvas canvas;
        TXYGraph graph;
        FakePrompts prompts;
        TPathModel model(grid, controls, canvas, graph, prompts);
        model.FormCreate();
        model.LoadScript(expected.File);
        if (!prompts.Messages.empty()) return "a saved file does not load: " + prompts.Messages[0].Text;
        return Compare(expected, model, controls.Height, controls.MinHeight, controls.Speed);
    }

    static std::string Compare(const TSavedPath& e, const TPathModel& m, int height, int minHeight,
                               const std::string& speed)
    {
        if (m.FPathType() != e.PathType) return "the path type changed through the file";
        if (m.FPointCount() != e.PointCount) return "the point count changed through the file";
        for (int i = 1; i <= e.PointCount; ++i)
            if (!SamePoint(m.FControlPoints()[i], e.Control[static_cast<size_t>(i - 1)]) ||
                !SamePoint(m.FViewPoints()[i], e.View[static_cast<size_t>(i - 1)]))
                return "point " + std::to_string(i) + " changed through the file";
        if (height != e.Height || minHeight != e.MinHeight) return "a height setting changed through the file";
        if (speed != e.Speed) return "the speed text \"" + e.Speed + "\" came back as \"" + speed + "\"";
        return "";
    }

    // Corrupts a copy of a saved file: flipped, inserted and removed bytes, a cut, NUL and non-UTF-8 bytes.
    std::string Corrupted(const std::string& bytes)
    {
        std::string out = bytes;
        for (int k = Pick(1, 4); k > 0; --k) {
            if (out.empty()) break;
            const size_t at = static_cast<size_t>(Pick(0, static_cast<int>(out.size()) - 1));
            switch (Pick(0, 5)) {
            case 0: out[at] = static_cast<char>(out[at] ^ (1 << Pick(0, 7))); break;
            case 1: out.insert(at, 1, '\0'); break;
            case 2: out.insert(at, "\xff\xfe\xc3"); break;
            case 3: out.erase(at, static_cast<size_t>(Pick(1, 40))); break;
            case 4: out.resize(at); break;
            default: out.insert(at, out.substr(at, static_cast<size_t>(Pick(1, 80)))); break;
            }
        }
        return out;
    }

    std::string LoadEvent()
    {
        ++Loads;
        const int roll = Pick(0, 9);
        if (Saved.empty() || roll == 0) {
            Prompts->OpenAnswers.push_back(Folder.filePath("never-saved.srp").toStdString());
            Dialog->Load->click();
            return "Load of a missing file";
        }
        const TSavedPath& saved = Saved[static_cast<size_t>(Pick(0, static_cast<int>(Saved.size()) - 1))];
        if (roll < 5) {
            Prompts->OpenAnswers.push_back(saved.File);
            const size_t messages = Prompts->Messages.size();
            Dialog->Load->click();
            if (Prompts->Messages.size() != messages)
                Verdict = "a saved file does not load in the dialog: " + Prompts->Messages.back().Text;
            else
                Verdict = Compare(saved, Model(), Dialog->HeightValue(), Dialog->MinHeightValue(), Dialog->SpeedText());
            return "Load of " + saved.File;
        }
        const std::string copy = Folder.filePath("corrupted.srp").toStdString();
        WriteBytes(copy, Corrupted(ReadBytes(saved.File)));
        Prompts->OpenAnswers.push_back(copy);
        Dialog->Load->click();
        return "Load of a corrupted copy of " + saved.File;
    }

    std::string Junk()
    {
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
        Dialog->Speed->setEditText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return "Speed text \"" + text + "\"";
    }

    std::string SpinEvent(TSpinEdit* edit)
    {
        const std::string text = Chance(0.5) ? std::to_string(Pick(-20000, 20000)) : Junk();
        edit->findChild<QLineEdit*>()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        const bool leave = Chance(0.5);
        if (leave) emit edit->editingFinished();
        return std::string(edit == Dialog->Height ? "Height" : "MinHeight") + " text \"" + text + "\"" +
               (leave ? " and leave" : "");
    }

    std::string Check()
    {
        const TPathModel& m = Dialog->Model();
        if (m.FPointCount() < 0 || m.FPointCount() > MaxPathPoints)
            return "FPointCount " + std::to_string(m.FPointCount());
        if (m.FSelected() < 0 || m.FSelected() > MaxPathPoints) return "FSelected " + std::to_string(m.FSelected());
        if (m.FLastFrame() < -1 || m.FLastFrame() > LastFrameIndex)
            return "FLastFrame " + std::to_string(m.FLastFrame());
        // Entry 0 of each list is no point: a write there is a write outside the list.
        const TPathPoint none{};
        if (!SamePoint(m.FControlPoints()[0], none) || !SamePoint(m.FViewPoints()[0], none))
            return "entry 0 of a point list was written";
        for (size_t i = CheckedMessages; i < Prompts->Messages.size(); ++i)
            if (!IsOwnMessage(Prompts->Messages[i].Text))
                return "a message not of the system's own: " + Prompts->Messages[i].Text;
        CheckedMessages = Prompts->Messages.size();
        MostPoints = std::max(MostPoints, m.FPointCount());
        if (m.FLastFrame() > 0) ++Generations;
        return "";
    }

    std::mt19937_64 Rng;
    TestTerrain Terrain;
    FakePrompts* Prompts = nullptr;
    std::unique_ptr<TCreatePath> Dialog;
    QTemporaryDir Folder;
    std::vector<TSavedPath> Saved;
    std::deque<std::string> Log;
    std::string Verdict;
    size_t CheckedMessages = 0;
    bool PlanPressed = false, ChartPressed = false;
    Qt::MouseButton PlanButton = Qt::LeftButton, ChartButton = Qt::LeftButton;
    Qt::KeyboardModifiers PlanKeys;
};

class RandomSession : public ::testing::TestWithParam<int> {};

TEST_P(RandomSession, StaysWithinBoundsAndEverySaveLoadsBack)
{
    const int seed = GetParam();
    const int only = EnvInt("CORVANE_SESSION_SEED", 0);
    if (only != 0 && only != seed) GTEST_SKIP() << "CORVANE_SESSION_SEED selects seed " << only;
    TSession session(static_cast<uint64_t>(seed));
    const int events = EnvInt("CORVANE_SESSION_EVENTS", EventsPerSeed);
    const std::string failure = session.Run(events);
    EXPECT_EQ(failure, "") << "seed " << seed << " failed; replay it with CORVANE_SESSION_SEED=" << seed;
    // The session reached what it is meant to test: flights generated, saved and loaded back.
    if (events >= EventsPerSeed) {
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
    if (only > SeedCount) seeds.push_back(only);
    return seeds;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSession, ::testing::ValuesIn(Seeds()));

}  // namespace
