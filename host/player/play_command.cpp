#include "host/player/play_command.h"

#include <QGuiApplication>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>

#include "display/display_check.h"
#include "flight/script_frames.h"
#include "host/dem/raster_inputs.h"
#include "host/dem/script_terrain.h"
#include "host/dem/terrain_look.h"
#include "host/kit/flight_tools.h"
#include "host/kit/host_error.h"
#include "host/kit/interruption.h"
#include "host/kit/run_inputs.h"
#include "host/player/contact_sheet.h"
#include "host/player/frame_files.h"
#include "host/player/frame_writing.h"
#include "host/player/look_inputs.h"
#include "host/player/play_memory.h"
#include "host/player/play_options.h"
#include "host/player/play_output.h"
#include "host/player/play_progress.h"
#include "host/player/play_scene.h"
#include "host/player/player_window.h"
#include "host/player/video_encoder.h"
#include "util/row_sharing.h"

namespace {

std::string Decimal(double value, int digits)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
    return std::string(text, result.ptr);
}

}  // namespace

std::vector<TScriptFrame> ChosenFrames(const TPlayOptions& options, std::vector<TScriptFrame> frames, int& first)
{
    const int last = int(frames.size()) - 1;
    first = 0;
    if (!options.Frames) return frames;
    const TFrameRange range = *options.Frames;
    if (range.Last > last)
        throw THostError("--frames " + std::to_string(range.First) + "-" + std::to_string(range.Last) + ": " +
                         options.Script + " has frames 0 to " + std::to_string(last));
    first = range.First;
    return std::vector<TScriptFrame>(frames.begin() + range.First, frames.begin() + range.Last + 1);
}

namespace {

// Text without a window needs a QGuiApplication; the offscreen platform needs no display.
std::unique_ptr<QGuiApplication> OffscreenApplication()
{
    if (QGuiApplication::instance() != nullptr) return nullptr;
    const TQtCommandLine commandLine = QtCommandLineFor("terrain-host", "offscreen");
    // Qt's notes about the session (no XDG_RUNTIME_DIR, ...) mean nothing here; stderr carries only
    // our progress and errors.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "terrain-host: %s\n", message.toLocal8Bit().constData());
    });
    auto application = std::make_unique<QGuiApplication>(commandLine.Argc, commandLine.Argv);
    // Qt sets the whole locale from the environment; numbers we print keep their '.'.
    std::setlocale(LC_NUMERIC, "C");
    return application;
}

// Every file the run would write is checked against its inputs before the first is made.
void RefuseInputsAsOutputs(const TPlayOptions& options, int frameCount, int firstNumber)
{
    if (!options.Video.empty()) RefuseInputAsOutput(options.Video);
    RefuseInputAsOutput(InFolder(options.OutDir, "sheet.png"));
    for (int number = firstNumber; number < firstNumber + frameCount; ++number) {
        RefuseInputAsOutput(InFolder(options.OutDir, FrameFileName("frame", number)));
        if (options.Depth) RefuseInputAsOutput(InFolder(options.OutDir, FrameFileName("depth", number)));
    }
}

// A frame rendered into `image`; its buffers are the run's largest allocation.
void RenderFrame(const TPlayScene& scene, const TScriptFrame& frame, const TPlayOptions& options, TWorkerPool& pool,
                 TFrameImage& image)
{
    try {
        scene.Renderer().Render(CameraOf(frame, options.FieldOfView(), options.Width(), options.Height(),
                                         scene.Renderer().Settings().EarthRadius),
                                options.Depth, pool, image);
    } catch (const std::bad_alloc&) {
        throw THostError(NoMemoryFor(options.Depth ? "a frame and its depth" : "a frame", options.Width(),
                                     options.Height(),
                                     (options.Depth ? 6 : 4) + scene.Renderer().WorkingBytesPerPixel()));
    }
}

std::string InterruptedText(int signal, int rendered, int total, const TPlayOptions& options)
{
    std::string text = std::string("interrupted by ") + SignalName(signal) +
                       (rendered == 0 ? " before the first frame"
                                      : " after rendering " + std::to_string(rendered) + " of " +
                                            std::to_string(total) + (total == 1 ? " frame" : " frames"));
    text += ": no frame was written, " + options.OutDir;
    return text + (options.Video.empty() ? " is as it was" : " and " + options.Video + " are as they were");
}

// Renders the frames and writes them, the sheet and the video, and puts them all in place together;
// returns the sheet's path. A signal, deferred by the caller, stops it between two frames.
std::string RenderAndWrite(const TPlayOptions& options, const TPlayScene& scene,
                           const std::vector<TScriptFrame>& frames, int firstNumber, const TPlayMemory& memory,
                           TWorkerPool& pool)
{
    const int total = int(frames.size());
    int rendered = 0;
    try {
        TOutputFolder folder(options.OutDir);
        TContactSheet sheet(total, options.Width(), options.Height());
        std::optional<TVideoEncoder> video;
        if (!options.Video.empty())
            video.emplace(options.Video, options.Width(), options.Height(), options.FramesPerSecond(),
                          options.Crf.value_or(DefaultCrf));
        TPlayProgress progress(total, stderr);
        {
            // After the folder: leaving early waits for the writes before the folder removes their files.
            TFrameWriting writing(folder, memory.FramesAtOnce, options.Depth);
            for (int i = 0; i < total; ++i) {
                ThrowIfInterrupted();
                TFrameImage& image = writing.NextImage();
                const int number = firstNumber + i;
                RenderFrame(scene, frames[size_t(i)], options, pool, image);
                if (video) video->Write(image.Argb);
                rendered = i + 1;
                // The thumbnail is made beside the next frame's rendering, with the frame's files.
                writing.Write(number,
                              [&sheet, i, number](const TFrameImage& done) { sheet.Add(i, number, ColourView(done)); });
                progress.Done(i + 1);
            }
            writing.Finish();
        }
        WritePng(sheet.Labelled(), folder, "sheet.png");
        if (video) video->Finish();
        ThrowIfInterrupted();
        // Everything is written: the frames, the sheet and the video go in place together.
        if (video) {
            const TBesideFile finished = video->Finished();
            folder.PutInPlace(&finished);
            video->Placed();
        } else {
            folder.PutInPlace();
        }
        progress.Clear();
        return InFolder(options.OutDir, "sheet.png");
    } catch (const TInterrupted& interruption) {
        throw TInterrupted(interruption.Signal(), InterruptedText(interruption.Signal(), rendered, total, options));
    }
}

// The run's last line: what was rendered into where, how fast, and the flight's warnings.
std::string SummaryText(const TPlayOptions& options, int frameCount, int firstNumber, const std::string& sheetPath,
                        double seconds, const TFlightWarnings& warnings)
{
    std::string summary = "Rendered " + std::to_string(frameCount) + (frameCount == 1 ? " frame (" : " frames (") +
                          std::to_string(firstNumber) + " to " + std::to_string(firstNumber + frameCount - 1) +
                          ") of " + std::to_string(options.Width()) + "x" + std::to_string(options.Height()) +
                          " into " + options.OutDir + (options.Depth ? " with depth" : "") + ", sheet " + sheetPath;
    if (!options.Video.empty()) summary += ", video " + options.Video;
    return summary + " in " + Decimal(seconds, 2) + " s (" + Decimal(frameCount / seconds, 1) + " frames/s)" +
           SummaryWarnings(warnings) + "\n";
}

}  // namespace

int PlayToFiles(const TPlayOptions& options, std::vector<TScriptFrame> frames, int firstNumber, THostTerrain& terrain,
                const std::string& terrainName)
{
    const auto start = std::chrono::steady_clock::now();
    const int total = int(frames.size());
    Exaggerate(options.HeightFactor(), terrain, frames, firstNumber);
    TRenderSettings settings = RenderSettingsFor(options, terrain);
    const TLookInputs inputs(options, terrain);
    inputs.Apply(settings);
    if (!options.Drape.empty()) NoteRasterInputs(options.Drape, "the drape");
    // Every output is checked before the first is made: a refused run leaves no empty folder behind.
    RefuseInputsAsOutputs(options, total, firstNumber);
    if (!options.Video.empty()) CheckWritableFile(options.Video);
    const auto application = OffscreenApplication();
    LoadLabelFont(LayOutSheet(total, options.Width(), options.Height()));
    const TFlightWarnings warnings = FlightWarningsOver(frames, terrain.GridView());
    PrintFlightWarnings(warnings, terrainName, firstNumber);

    const TPlayScene scene(terrain, settings);
    // The scene's shadow sweep is done: its threads hold no room while the memory is planned.
    ReleaseRowWorkers();
    const TPlayMemory memory = PlanPlayMemory(total, options.Width(), options.Height(), options.Depth,
                                              !options.Video.empty(), scene.Renderer().WorkingBytesPerPixel());
    CheckPlayMemory(memory, MemoryRoom(), options.Width(), options.Height(), options.Depth);
    // After the plan, the frames start the threads again in what room is left, and run on those they get.
    TWorkerPool& pool = SharedWorkers();

    // From here the run has files of its own to clean up: a signal stops it between two steps.
    const TDeferredInterruption deferred;
    const std::string sheetPath = RenderAndWrite(options, scene, frames, firstNumber, memory, pool);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fputs(SummaryText(options, total, firstNumber, sheetPath, seconds, warnings).c_str(), stdout);
    return 0;
}

int RunPlayCommand(const std::vector<std::string>& arguments)
{
    std::string bytes;
    const TPlayOptions options = ParsePlayOptions(arguments, bytes);
    if (options.Help) {
        std::fputs(PlayUsage().c_str(), stdout);
        return 0;
    }
    int firstNumber = 0;
    const std::vector<TScriptFrame> frames =
        ChosenFrames(options, WithHostErrors([&] { return ReadPathData(bytes, options.Script); }), firstNumber);
    // The video and the window play at the rate given, else at the one the script records.
    TPlayOptions timed = options;
    if (!options.Video.empty() || options.Window) timed.Fps = ScriptFramesPerSecond(options.Fps, bytes, options.Script);
    if (options.Window) {
        SetInterruptionNote(nullptr);  // the window writes nothing
        return RunPlayerWindow(timed, frames, firstNumber, [&](std::string& name) {
            TTerrainOptions served;
            THostTerrain terrain = LoadScriptTerrain(options.Terrain, bytes, options.Script, &served);
            name = TerrainSourceName(served);
            return terrain;
        });
    }
    // Before the terrain loads: a video that cannot be made refuses the run at once.
    if (!options.Video.empty()) VideoToolsFor(options.Video);
    TTerrainOptions served;
    THostTerrain terrain = LoadScriptTerrain(options.Terrain, bytes, options.Script, &served);
    return PlayToFiles(timed, frames, firstNumber, terrain, TerrainSourceName(served));
}
