#include "host/player/play_command.h"

#include <QGuiApplication>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <system_error>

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
#include "host/player/frame_keeping.h"
#include "host/player/frame_writing.h"
#include "host/player/look_inputs.h"
#include "host/player/play_memory.h"
#include "host/player/play_options.h"
#include "host/player/play_output.h"
#include "host/player/play_progress.h"
#include "host/player/play_record.h"
#include "host/player/play_scene.h"
#include "host/player/player_window.h"
#include "host/player/video_encoder.h"
#include "util/row_sharing.h"
#include "util/worker_pool.h"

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

// Every file the run would write is checked against its inputs before the first is made.
void RefuseInputsAsOutputs(const TPlayOptions& options, int frameCount, int firstNumber)
{
    if (!options.Video.empty()) RefuseInputAsOutput(options.Video);
    RefuseInputAsOutput(InFolder(options.OutDir, "sheet.png"));
    RefuseInputAsOutput(InFolder(options.OutDir, PlayRecordName));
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

// The look's files loaded while `beside` runs on this thread (Qt's objects live on it): on another
// thread, where one is granted and the system starts it.
std::unique_ptr<const TLookInputs> LoadLookBesideFont(const TPlayOptions& options, const THostTerrain& terrain,
                                                      const std::function<void()>& beside)
{
    std::future<std::unique_ptr<const TLookInputs>> loading;
    try {
        if (GrantedThreads() > 1)
            loading =
                std::async(std::launch::async, [&] { return std::make_unique<const TLookInputs>(options, terrain); });
    } catch (const std::system_error&) {}
    if (!loading.valid()) {
        // With a single thread granted (--threads 1), or none more to be had: one after the other.
        beside();
        return std::make_unique<const TLookInputs>(options, terrain);
    }
    beside();
    return loading.get();
}

std::string InterruptedText(int signal, int rendered, int total, int placed, const TPlayOptions& options)
{
    std::string text = std::string("interrupted by ") + SignalName(signal) +
                       (rendered == 0 ? " before the first frame"
                                      : " after rendering " + std::to_string(rendered) + " of " +
                                            std::to_string(total) + (total == 1 ? " frame" : " frames"));
    if (placed > 0)
        return text + ": " + std::to_string(placed) + (placed == 1 ? " frame is" : " frames are") + " in place in " +
               options.OutDir + ", which --resume keeps" +
               (options.Video.empty() ? "" : "; " + options.Video + " is as it was");
    text += ": no frame was written, " + options.OutDir;
    return text + (options.Video.empty() ? " is as it was" : " and " + options.Video + " are as they were");
}

// With --resume the frames go in place a twentieth of the run at a time, or every half minute.
class TBatches {
public:
    TBatches(bool resume, int total) : FResume(resume), FEvery(std::max(1, (total + 19) / 20)) {}
    bool Due(int done)
    {
        if (!FResume) return false;
        const auto now = std::chrono::steady_clock::now();
        if (done % FEvery != 0 && now - FLast < std::chrono::seconds(30)) return false;
        FLast = now;
        return true;
    }

private:
    bool FResume;
    int FEvery;
    std::chrono::steady_clock::time_point FLast = std::chrono::steady_clock::now();
};

struct TRunCounts {
    int Rendered = 0;
    int Kept = 0;
    int Placed = 0;  // frames put in place before the end
};

// Renders the frames that are not kept and writes them, the record, the sheet and the video, and
// puts them in place: in batches as they are done with --resume, else all together at the end.
void RenderAndWrite(const TPlayOptions& options, const TPlayScene& scene, const std::vector<TScriptFrame>& frames,
                    int firstNumber, const TPlayMemory& memory, TFrameKeeping& keeping, TWorkerPool& pool,
                    TRunCounts& counts)
{
    const int total = int(frames.size());
    TOutputFolder folder(options.OutDir);
    TContactSheet sheet(total, options.Width(), options.Height());
    std::optional<TVideoEncoder> video;
    if (!options.Video.empty())
        video.emplace(options.Video, options.Width(), options.Height(), options.FramesPerSecond(),
                      options.Crf.value_or(DefaultCrf));
    TPlayProgress progress(total, stderr);
    TBatches batches(options.Resume, total);
    {
        // After the folder: leaving early waits for the writes before the folder removes their files.
        TFrameWriting writing(folder, memory.FramesAtOnce, options.Depth, total);
        int unplaced = 0;
        for (int i = 0; i < total; ++i) {
            ThrowIfInterrupted();
            TFrameImage& image = writing.NextImage();
            const int number = firstNumber + i;
            if (keeping.Load(number, options.Width(), options.Height(), image)) {
                ++counts.Kept;
                if (video) video->Write(image.Argb);
                sheet.Add(i, number, ColourView(image));
            } else {
                RenderFrame(scene, frames[size_t(i)], options, pool, image);
                if (video) video->Write(image.Argb);
                ++counts.Rendered;
                ++unplaced;
                // The thumbnail is made beside the next frame's rendering, with the frame's files.
                writing.Write(number,
                              [&sheet, i, number](const TFrameImage& done) { sheet.Add(i, number, ColourView(done)); });
            }
            progress.Done(i + 1);
            if (unplaced > 0 && i + 1 < total && batches.Due(i + 1)) {
                writing.Finish();
                keeping.WriteRecord(folder);
                folder.PutInPlace();
                counts.Placed += unplaced;
                unplaced = 0;
            }
        }
        writing.Finish();
    }
    keeping.WriteRecord(folder);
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
}

// The run's last line: what was rendered into where, how many frames were kept, how fast, and the
// flight's warnings.
std::string SummaryText(const TPlayOptions& options, int frameCount, int firstNumber, int kept, double seconds,
                        const TFlightWarnings& warnings)
{
    std::string summary = "Rendered " + std::to_string(frameCount) + (frameCount == 1 ? " frame (" : " frames (") +
                          std::to_string(firstNumber) + " to " + std::to_string(firstNumber + frameCount - 1) +
                          ") of " + std::to_string(options.Width()) + "x" + std::to_string(options.Height()) +
                          " into " + options.OutDir + (options.Depth ? " with depth" : "") + ", sheet " +
                          InFolder(options.OutDir, "sheet.png");
    if (!options.Video.empty()) summary += ", video " + options.Video;
    if (kept > 0) summary += ", " + std::to_string(kept) + " of them kept from an earlier run";
    return summary + " in " + Decimal(seconds, 2) + " s (" + Decimal(frameCount / seconds, 1) + " frames/s)" +
           SummaryWarnings(warnings) + "\n";
}

}  // namespace

int PlayToFiles(const TPlayOptions& options, std::vector<TScriptFrame> frames, int firstNumber, uint64_t script,
                THostTerrain& terrain, const std::string& terrainName)
{
    const auto start = std::chrono::steady_clock::now();
    const int total = int(frames.size());
    TFrameKeeping keeping(options.OutDir, frames, firstNumber, script, LookHash(options), options.Depth,
                          options.Resume);
    Exaggerate(options.HeightFactor(), terrain, frames, firstNumber);
    TRenderSettings settings = RenderSettingsFor(options, terrain);
    std::unique_ptr<const TLookInputs> inputs;
    std::unique_ptr<QGuiApplication> application;
    const auto loadFont = [&] {
        application = OffscreenApplication();
        LoadLabelFont(LayOutSheet(total, options.Width(), options.Height()));
    };
    // The font library does not survive running out of memory, which the threads of the light and
    // the look's files could bring about beside it under a limit: there the sheet's font comes first,
    // alone.
    const bool fontFirst = UnderMemoryLimit();
    if (fontFirst) loadFont();
    // The scene's light is made while the look's files load and the sheet's font is found.
    const TPlayScene scene(terrain, settings, [&](TRenderSettings& look) {
        inputs = LoadLookBesideFont(options, terrain, fontFirst ? std::function<void()>([] {}) : loadFont);
        inputs->Apply(look);
    });
    if (!options.Drape.empty()) NoteRasterInputs(options.Drape, "the drape");
    // Every output is checked before the first is made: a refused run leaves no empty folder behind.
    RefuseInputsAsOutputs(options, total, firstNumber);
    if (!options.Video.empty()) CheckWritableFile(options.Video);
    const TFlightWarnings warnings = FlightWarningsOver(frames, terrain.GridView());
    PrintFlightWarnings(warnings, terrainName, firstNumber);

    // The scene's shadow sweep is done: its threads hold no room while the memory is planned.
    ReleaseRowWorkers();
    const TPlayMemory memory = PlanPlayMemory(total, options.Width(), options.Height(), options.Depth,
                                              !options.Video.empty(), scene.Renderer().WorkingBytesPerPixel());
    CheckPlayMemory(memory, MemoryRoom(), options.Width(), options.Height(), options.Depth);
    // After the plan, the frames start the threads again in what room is left, and run on those they get.
    TWorkerPool& pool = SharedWorkers();

    // From here the run has files of its own to clean up: a signal stops it between two steps.
    const TDeferredInterruption deferred;
    TRunCounts counts;
    try {
        RenderAndWrite(options, scene, frames, firstNumber, memory, keeping, pool, counts);
    } catch (const TInterrupted& interruption) {
        throw TInterrupted(interruption.Signal(), InterruptedText(interruption.Signal(), counts.Rendered,
                                                                  total - counts.Kept, counts.Placed, options));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fputs(SummaryText(options, total, firstNumber, counts.Kept, seconds, warnings).c_str(), stdout);
    return 0;
}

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

int RunPlayCommand(const std::vector<std::string>& arguments)
{
    std::string bytes;
    const TPlayOptions options = ParsePlayOptions(arguments, bytes);
    if (options.Help) {
        std::fputs(PlayUsage().c_str(), stdout);
        return 0;
    }
    if (options.Threads) LimitThreads(unsigned(*options.Threads));
    int firstNumber = 0;
    const std::vector<TScriptFrame> all = WithHostErrors([&] { return ReadPathData(bytes, options.Script); });
    const std::vector<TScriptFrame> frames = ChosenFrames(options, all, firstNumber);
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
    return PlayToFiles(timed, frames, firstNumber, ScriptHash(all), terrain, TerrainSourceName(served));
}
