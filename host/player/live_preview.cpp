#include "host/player/live_preview.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "flight/film_recipe.h"
#include "host/dem/terrain_look.h"
#include "host/kit/flight_tools.h"
#include "host/player/film_command.h"
#include "host/player/player_window.h"
#include "host/player/script_watch.h"
#include "host/player/view_layout.h"

namespace {

// The options that make the scene rather than the frames: the look and the heights' exaggeration, all
// the film's options but its timing, its camera's height and its picture's frame.
bool MakesTheScene(const std::string& option)
{
    const auto isRow = [&option](const auto& rows) {
        return std::any_of(rows.begin(), rows.end(), [&option](const auto& row) { return row.Name == option; });
    };
    return !isRow(TimingOptionRows()) && !isRow(ClearanceOptionRows()) && option != "--size" && option != "--fov";
}

// What the scene of a film is made of: its look's options in force, as given.
std::string LookOf(const std::vector<TGivenValue>& inForce)
{
    std::vector<std::string> look;
    for (const TGivenValue& value : inForce)
        if (MakesTheScene(value.Option)) look.push_back(value.Option + "=" + value.Value);
    std::sort(look.begin(), look.end());
    std::string text;
    for (const std::string& entry : look) text += entry + "\n";
    return text;
}

// The renderer's pyramid over the terrain with the look `settings`; none when memory runs out, which
// the first script to show then says.
std::unique_ptr<TPlayScene> BuildScene(const THostTerrain& terrain, TRenderSettings settings)
{
    try {
        return std::make_unique<TPlayScene>(terrain, settings);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool IsPreviewFlag(const std::string& name)
{
    return FlagsOf(FilmPreviewRows())(name);
}

// The look the host's own film options give, and the options it is made of, for the scene built
// before the first script: a look of the scripts' recipes, or one that needs more than the options
// (an exaggerated copy of the terrain, a drape, a colour file, a surround, a sun at a time), is made
// when a script asks for it.
TRenderSettings LookGiven(const std::vector<std::string>& film, const THostTerrain& terrain, std::string& look)
{
    static const TCommandLine<TFilmOptions> line{FilmPreviewRows(), nullptr};
    look.clear();
    try {
        const TFilmOptions options = ParseWithRecipe(line, film, {}, "");
        if (options.Play.Exaggerate || !options.Play.Drape.empty() || !options.Play.ColourFile.empty() ||
            !options.Play.Surround.empty() || options.Play.SunAt)
            return {};
        const TRenderSettings settings = RenderSettingsFor(options.Play, terrain);
        look = LookOf(CommandLineValues(film, IsPreviewFlag));
        return settings;
    } catch (const std::exception&) {
        return {};
    }
}

std::string Fixed(double value, int digits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

}  // namespace

TLivePreview::TLivePreview(const THostTerrain& terrain, const std::string& folder, std::vector<std::string> film)
    : FTerrain(terrain), FFilm(std::move(film)),
      FBuilding(std::async(std::launch::async, BuildScene, std::cref(terrain), LookGiven(FFilm, terrain, FLook))),
      FWatch(new TScriptWatch(
          folder, [this](const std::string& path) { Show(path); },
          [this, folder](bool gone) {
              const std::string text =
                  "the folder " + folder +
                  (gone ? " is gone; watching for it to come back" : " is back; watching it again");
              std::fprintf(stderr, "terrain-host: preview: %s\n", text.c_str());
              if (FWindow) FWindow->SetNote(gone ? QString::fromStdString(text) : QString());
          },
          this))
{}

TLivePreview::~TLivePreview()
{
    FWindow.reset();  // it renders the scene
    if (FBuilding.valid()) FBuilding.wait();
}

void TLivePreview::Show(const std::string& path)
{
    // Called from the event loop, which must not see an exception: every failure is reported.
    try {
        // A partial or broken file throws here, and the flight shown before stays.
        const std::string bytes = ReadFlightScript(path);
        static const TCommandLine<TFilmOptions> line{FilmPreviewRows(), nullptr};
        const std::vector<TRecipeEntry> recipe = ReadFilmRecipe(bytes);
        TFilmOptions options = ParseWithRecipe(line, FFilm, recipe, path);
        options.Script = options.Play.Script = path;
        CheckFilmLook(options);
        int fps = 0;
        std::vector<std::string> summary;
        std::vector<TScriptFrame> frames = FilmFrames(options, bytes, FTerrain.GridView(), fps, summary);
        if (frames.empty()) return Report(path + ": no frames to show");

        if (!FScene && FBuilding.valid()) FScene = FBuilding.get();
        const std::vector<TGivenValue> given = CommandLineValues(FFilm, IsPreviewFlag);
        std::vector<TGivenValue> inForce = RecipeValuesInForce(RecipeValues(recipe, path, IsPreviewFlag), given);
        inForce.insert(inForce.end(), given.begin(), given.end());
        const std::string look = LookOf(inForce);
        if (!FScene || look != FLook) {
            // Another look: a scene of its own, over the terrain exaggerated as the film's is.
            FWindow.reset();
            FScene.reset();
            FInputs.reset();
            FExaggerated.reset();
            if (options.Play.HeightFactor() != 1) {
                FExaggerated = CopyOfTerrain(FTerrain);
                std::vector<TScriptFrame> none;
                Exaggerate(options.Play.HeightFactor(), *FExaggerated, none);
            }
            TRenderSettings settings = RenderSettingsFor(options.Play, SceneTerrain());
            FInputs = std::make_unique<TLookInputs>(options.Play, SceneTerrain());
            FInputs->Apply(settings);
            FScene = std::make_unique<TPlayScene>(SceneTerrain(), settings);
            FLook = look;
        }
        ExaggerateFrames(options.Play.HeightFactor(), FTerrain, frames);

        TPlayerSettings settings;
        settings.Fov = options.Play.FieldOfView();
        settings.FrameSize = QSize(options.Play.Width(), options.Play.Height());
        settings.Fps = fps;
        settings.Program = QString("terrain-host preview - the film: %1 frames, %2 s at %3 frames/s")
                               .arg(frames.size())
                               .arg(QString::fromStdString(Fixed(double(frames.size()) / fps, 2)))
                               .arg(fps);
        if (FWindow &&
            (FShown.Fov != settings.Fov || FShown.FrameSize != settings.FrameSize || FShown.Fps != settings.Fps))
            FWindow.reset();
        const bool shown = FWindow && FWindow->isVisible();
        if (!FWindow) {
            FWindow = std::make_unique<TPlayerWindow>(SceneTerrain(), *FScene, settings);
            // The dialog keeps the keyboard: the preview is looked at, and clicked when wanted.
            FWindow->setAttribute(Qt::WA_ShowWithoutActivating);
        }
        FShown = settings;
        FWindow->SetTitleEnd(settings.Program);
        FWindow->ShowFlight(std::filesystem::path(path).filename().string(), std::move(frames), 0);
        FWindow->SetNote(QString());
        if (!shown) {
            PlaceBesideTheDialog();
            FWindow->show();
        }
        FWindow->SetPlaying(true);
    } catch (const std::bad_alloc&) {
        Report("not enough memory for the preview");
    } catch (const std::exception& error) {
        Report(error.what());
    }
}
void TLivePreview::Report(const std::string& reason)
{
    std::fprintf(stderr, "terrain-host: preview: %s\n", reason.c_str());
    if (FWindow && FWindow->isVisible()) FWindow->SetNote(QString("Not shown: %1").arg(QString::fromStdString(reason)));
}

void TLivePreview::PlaceBesideTheDialog()
{
    QWidget* dialog = QApplication::activeModalWidget();
    const QScreen* screen = dialog != nullptr ? dialog->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QRect beside = dialog != nullptr ? dialog->frameGeometry() : QRect(area.topLeft(), QSize(0, 0));
    const QSize minimum = FWindow->minimumSizeHint();
    const QRect place = PlaceBeside(area, beside, FWindow->sizeHint(), minimum);
    // Narrower than it would be: as much less tall, so that the view has no bars; less tall than it
    // would be (below or above the dialog): as much narrower.
    int width = place.width();
    while (width > minimum.width() && FWindow->SizeForWidth(width).height() > place.height())
        width = std::max(minimum.width(), width - 8);
    FWindow->resize(width, std::min(place.height(), FWindow->SizeForWidth(width).height()));
    FWindow->move(place.topLeft());
    if (dialog != nullptr) {
        // A modal dialog blocks every window of the application but its own: the preview goes with the
        // dialog's window, so that it takes clicks and keys while the dialog is open.
        FWindow->winId();
        if (FWindow->windowHandle() != nullptr && dialog->windowHandle() != nullptr)
            FWindow->windowHandle()->setTransientParent(dialog->windowHandle());
    }
}
