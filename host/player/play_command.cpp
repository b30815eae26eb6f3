#include "host/player/play_command.h"

#include <QGuiApplication>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <optional>

#include "flight/script_frames.h"
#include "host/dem/flight_tools.h"
#include "host/dem/host_error.h"
#include "host/player/contact_sheet.h"
#include "host/player/drape_loader.h"
#include "host/player/frame_files.h"
#include "host/player/play_options.h"
#include "host/player/play_output.h"
#include "host/player/play_progress.h"
#include "host/player/play_scene.h"
#include "host/player/player_window.h"
#include "host/player/video_encoder.h"

namespace {

// Frames whose files are being written while the next ones render.
constexpr size_t FramesInFlight = 4;

std::string Decimal(double value, int digits)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
    return std::string(text, result.ptr);
}

// The frames to play: all, or --frames A-B checked against the script.
std::vector<TScriptFrame> ChosenFrames(const TPlayOptions& options, std::vector<TScriptFrame> frames, int& first)
{
    const int last = int(frames.size()) - 1;
    first = 0;
    if (!options.FramesGiven) return frames;
    if (options.LastFrame > last)
        throw THostError("--frames " + std::to_string(options.FirstFrame) + "-" + std::to_string(options.LastFrame) +
                         ": " + options.Script + " has frames 0 to " + std::to_string(last));
    first = options.FirstFrame;
    return std::vector<TScriptFrame>(frames.begin() + options.FirstFrame, frames.begin() + options.LastFrame + 1);
}

// Text without a window needs a QGuiApplication; the offscreen platform needs no display.
std::unique_ptr<QGuiApplication> OffscreenApplication()
{
    if (QGuiApplication::instance() != nullptr) return nullptr;
    static int argc = 1;
    static char name[] = "terrain-host";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes about the session (no XDG_RUNTIME_DIR, ...) mean nothing here; stderr carries only
    // our progress and errors.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "terrain-host: %s\n", message.toLocal8Bit().constData());
    });
    auto application = std::make_unique<QGuiApplication>(argc, argv);
    // Qt sets the whole locale from the environment; numbers we print keep their '.'.
    std::setlocale(LC_NUMERIC, "C");
    return application;
}

int PlayToFiles(const TPlayOptions& options, std::vector<TScriptFrame> frames, int firstNumber)
{
    if (!options.Video.empty() && VideoContainerOf(options.Video).empty())
        throw THostError("--video needs a file name ending in " + VideoExtensions() + ", not '" + options.Video + "'");
    if (!options.Video.empty() && FindFfmpeg().empty())
        throw THostError("--video needs ffmpeg, which is not installed (Debian package ffmpeg)");
    const auto start = std::chrono::steady_clock::now();
    THostTerrain terrain = LoadChosenTerrain(options.Terrain);
    Exaggerate(options.Exaggerate, terrain, frames);
    TRenderSettings settings = RenderSettingsFor(options, terrain);
    const std::unique_ptr<TDrapeTexture> drape = options.Drape.empty() ? nullptr : LoadDrape(options.Drape, terrain);
    settings.Drape = drape.get();
    // Every output is checked before the first is made: a refused run leaves no empty folder behind.
    if (!options.Video.empty()) CheckWritableFile(options.Video);
    PrepareOutputFolder(options.OutDir);
    const auto application = OffscreenApplication();
    const TFlightWarnings warnings = FlightWarningsOver(frames, terrain);
    PrintFlightWarnings(warnings, TerrainSourceName(options.Terrain), firstNumber);

    const TPlayScene scene(terrain, settings);
    TWorkerPool pool;
    TContactSheet sheet(int(frames.size()), options.Width, options.Height);
    std::optional<TVideoEncoder> video;
    if (!options.Video.empty()) video.emplace(options.Video, options.Width, options.Height, options.Fps, options.Crf);
    TPlayProgress progress(int(frames.size()), stderr);

    std::deque<std::future<void>> writing;
    TFrameImage image;
    for (size_t i = 0; i < frames.size(); ++i) {
        const int number = firstNumber + int(i);
        scene.Renderer().Render(CameraOf(frames[i], options.Fov, options.Width, options.Height), options.Depth, pool,
                                image);
        QImage colours = ColourImage(image);
        QImage depth = options.Depth ? DepthImage(image) : QImage();
        if (video) video->Write(image.Argb);
        sheet.Add(int(i), number, colours);
        while (writing.size() >= FramesInFlight) {
            writing.front().get();
            writing.pop_front();
        }
        writing.push_back(std::async(std::launch::async, [&options, number, colours, depth] {
            WritePng(colours, InFolder(options.OutDir, FrameFileName("frame", number)));
            if (!depth.isNull()) WritePng(depth, InFolder(options.OutDir, FrameFileName("depth", number)));
        }));
        progress.Done(int(i) + 1);
    }
    for (auto& write : writing) write.get();
    const std::string sheetPath = InFolder(options.OutDir, "sheet.png");
    WritePng(sheet.Image(), sheetPath);
    if (video) video->Finish();
    progress.Clear();

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string summary = "Rendered " + std::to_string(frames.size()) +
                          (frames.size() == 1 ? " frame (" : " frames (") + std::to_string(firstNumber) + " to " +
                          std::to_string(firstNumber + int(frames.size()) - 1) + ") of " +
                          std::to_string(options.Width) + "x" + std::to_string(options.Height) + " into " +
                          options.OutDir + (options.Depth ? " with depth" : "") + ", sheet " + sheetPath;
    if (video) summary += ", video " + options.Video;
    summary += " in " + Decimal(seconds, 2) + " s (" + Decimal(frames.size() / seconds, 1) + " frames/s)" +
               SummaryWarnings(warnings) + "\n";
    std::fputs(summary.c_str(), stdout);
    return 0;
}

}  // namespace

int RunPlayCommand(const std::vector<std::string>& arguments)
{
    const TPlayOptions options = ParsePlayOptions(arguments);
    if (options.Help) {
        std::fputs(PlayUsage().c_str(), stdout);
        return 0;
    }
    const std::string bytes = ReadFlightScript(options.Script);
    int firstNumber = 0;
    const std::vector<TScriptFrame> frames =
        ChosenFrames(options, WithHostErrors([&] { return ReadPathData(bytes, options.Script); }), firstNumber);
    // The video and the window play at the rate given, else at the one the script records.
    TPlayOptions timed = options;
    if (!options.Video.empty() || options.Window)
        timed.Fps =
            ScriptFramesPerSecond(options.FpsGiven ? std::optional(options.Fps) : std::nullopt, bytes, options.Script);
    if (options.Window) return RunPlayerWindow(timed, frames, firstNumber);
    return PlayToFiles(timed, frames, firstNumber);
}
