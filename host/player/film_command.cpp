/*
 * Makes a film from one script: the command line is parsed together with the script's bytes, the
 * options are checked, the terrain is loaded, and the frames are timed, then raised, then played
 * to files. The same bytes serve for the flight, the recorded terrain and the saved recipe, so one
 * run works from one reading of the script. Preparing frames without rendering goes through the
 * same steps, which keeps both in agreement. The option rows are borrowed from the retime, lift
 * and play tables and re-aimed at the film's options. The script itself is replaced last.
 */
#include "host/player/film_command.h"

#include <algorithm>
#include <cstdio>

#include "flight/export_text.h"
#include "flight/film_recipe.h"
#include "flight/script_frames.h"
#include "host/dem/script_terrain.h"
#include "host/kit/flight_tools.h"
#include "host/kit/interruption.h"
#include "host/kit/script_paths.h"
#include "host/player/look_inputs.h"
#include "host/player/play_command.h"
#include "host/player/play_record.h"
#include "util/file_bytes.h"
#include "util/worker_pool.h"

namespace {

// Of play's rows, those a film has: not the window, the depth, nor play's own rate, which is the
// timing's here.
TOptionTable<TPlayOptions> FilmPlayRows()
{
    TOptionTable<TPlayOptions> rows;
    // Rows are left out by name, so an option newly added to play becomes one of film's too unless
    // it is named here.
    for (const TOptionRow<TPlayOptions>& row : PlayCommandLine().Options)
        if (row.Name != "--window" && row.Name != "--depth" && row.Name != "--depth-sky" && row.Name != "--fps")
            rows.push_back(row);
    return rows;
}

// The recipe keys and the option list are drawn from the tables the command itself uses, so a new
// option shows up in the help without an edit here.
std::string FilmUsage()
{
    std::string keys;
    for (const std::string& option : FilmRecipeRules().Options) keys += (keys.empty() ? "" : " ") + RecipeKey(option);
    return "Usage: terrain-host film SCRIPT --out DIR [--video FILE.mp4] [OPTION]...\n"
           "       terrain-host film SCRIPT --save [OPTION]...\n"
           "       terrain-host film SCRIPT --show [OPTION]...\n"
           "\n" +
           Wrapped("Makes the film of a script as the dialog saved it, in one run: its flight timed as retime "
                   "times it (with --speed or --duration; else its frames as they are), the camera held above "
                   "the ground as lift holds it (with --min-clearance or --terrain-follow), and its frames "
                   "rendered as play renders them, into DIR and the video. The options are retime's, lift's and "
                   "play's, read and checked as those commands read them. The script's film recipe, its section "
                   "[Film], gives every option the command line does not: a key is the option's long name "
                   "without its dashes, a value as on the command line, a flag yes or no, a path relative to "
                   "the script's folder. An option given overrides the recipe's, and those it stands for "
                   "(--duration the recipe's speed, --sun its sun-at, --min-clearance its terrain-follow). With "
                   "--save the options given are written into the recipe (the script replaced whole, every "
                   "other line kept) with the terrain's record, once the film is made; with --show the recipe "
                   "in force is printed, each value with where it came from. The keys of a recipe: " +
                       keys + ".",
                   92) +
           "\nOptions:\n" + OptionsUsage(FilmCommandLine());
}

// Where each value of the film comes from: the command line, the recipe, or for the terrain the
// script's record; one line each, as a recipe writes it.
std::string ShownRecipe(const std::vector<TGivenValue>& values, std::string_view bytes, const std::string& script)
{
    std::string text;
    // Pads the entry to 28 columns, or by two spaces when it is longer: speed=2 has 7 characters
    // and gets 21 spaces, an entry of 40 gets 2. The source is thus always set apart from the
    // value.
    const auto line = [&text](const std::string& entry, const std::string& from) {
        std::string shown = entry;
        shown.resize(std::max<size_t>(shown.size() + 2, 28), ' ');
        text += shown + "# " + from + "\n";
    };
    bool terrainGiven = false;
    // The outer loop runs over the recipe's rules, so lines come in the rules' order whatever
    // order the values have, and a given option that no recipe holds is not shown.
    for (const std::string& option : FilmRecipeRules().Options)
        for (const TGivenValue& value : values)
            if (value.Option == option) {
                line(RecipeKey(option) + "=" + value.Value, value.From);
                terrainGiven = terrainGiven || option == "--terrain";
            }
    // With no terrain from the command line or the recipe, the script's record decides. It is
    // looked up with empty options so that what comes back is the record's alone; no file in it
    // means the demo terrain.
    if (!terrainGiven) {
        const TTerrainOptions recorded = WithRecordedTerrain({}, bytes, script);
        if (!recorded.TerrainFile.empty())
            line("terrain=" + recorded.TerrainFile +
                     (ServingOptionsText(recorded).empty() ? "" : " " + ServingOptionsText(recorded)),
                 script + ": [Terrain], the terrain it was made on");
        else
            line("terrain=demo", "the default");
    }
    return text + "(every other option has its default)\n";
}

// The script's bytes with the options the command line gives in its recipe, in place of any entry of
// theirs and of the entries they stand for.
std::string SavedRecipe(std::string_view bytes, const std::vector<TGivenValue>& given, const std::string& script)
{
    // Only builds the new text; the caller writes it. What to store, which values are paths and
    // which options displace others all come from the recipe rules.
    const TRecipeRules& rules = FilmRecipeRules();
    std::vector<TRecipeEntry> entries;
    std::vector<std::string> removed;
    for (const TGivenValue& value : given) {
        // Options that a recipe does not hold are passed over, not refused, since the arguments
        // mix them freely with those it does.
        if (std::find(rules.Options.begin(), rules.Options.end(), value.Option) == rules.Options.end()) continue;
        std::string text = value.Value;
        const bool path = std::find(rules.Paths.begin(), rules.Paths.end(), value.Option) != rules.Paths.end();
        // A recipe's paths are relative to the script's folder, while the user typed them relative
        // to the current one, so they are converted. The terrain word demo is no file and stays as
        // it is, and so does an empty value.
        if (path && !text.empty() && !(value.Option == "--terrain" && text == "demo"))
            text = ToScriptFolder(text, script);
        entries.push_back({RecipeKey(value.Option), text});
        // Giving --duration, for instance, has to take the recipe's speed out, or the saved recipe
        // would hold both.
        for (const auto& [option, replaced] : rules.Replaces)
            if (option == value.Option)
                for (const std::string& other : replaced) removed.push_back(RecipeKey(other));
    }
    // A key saved anew is written where it stands; one it replaces goes, in any letter case.
    std::vector<std::string> present;
    // Keys are compared through the option they name but collected as the script spells them, so
    // only entries that are really there are handed on for removal.
    for (const TRecipeEntry& entry : ReadFilmRecipe(bytes))
        for (const std::string& key : removed)
            if (RecipeOption(entry.Key) == RecipeOption(key)) present.push_back(entry.Key);
    return WithFilmRecipe(bytes, entries, present);
}

}  // namespace

// The table is built on the first call and kept for the program's life, so callers may hold on to
// the reference. PartRows takes rows written for one part's options and points them at that member
// of the film's; the order of the joined groups is the order of the help.
const TCommandLine<TFilmOptions>& FilmCommandLine()
{
    using TRow = TOptionRow<TFilmOptions>;
    static const TCommandLine<TFilmOptions> line{
        Joined<TFilmOptions>({
            PartRows(&TFilmOptions::Timing, TimingOptionRows()),
            PartRows(&TFilmOptions::Clearance, ClearanceOptionRows()),
            PartRows(&TFilmOptions::Play, FilmPlayRows()),
            {TRow{"--save", "",
                  "write the options given into SCRIPT's recipe ([Film]), and the\n"
                  "terrain's record ([Terrain]); with --out, once the film is made",
                  FlagInto(&TFilmOptions::Save)},
             TRow{"--show", "", "print the recipe in force and where each value comes from",
                  FlagInto(&TFilmOptions::Show)}},
        }),
        ScriptArgument(&TFilmOptions::Script)};
    return line;
}

const TOptionTable<TFilmOptions>& FilmPreviewRows()
{
    static const TOptionTable<TFilmOptions> rows = [] {
        const std::vector<std::string>& recipe = FilmRecipeRules().Options;
        TOptionTable<TFilmOptions> chosen;
        for (const TOptionRow<TFilmOptions>& row : FilmCommandLine().Options) {
            // The two calls must give iterators into one table, so TerrainOptionRows has to keep
            // returning a reference to the same one.
            const bool terrain = std::any_of(TerrainOptionRows().begin(), TerrainOptionRows().end(),
                                             [&row](const auto& terrainRow) { return terrainRow.Name == row.Name; });
            if (std::find(recipe.begin(), recipe.end(), row.Name) != recipe.end() && !terrain && row.Name != "--crf")
                chosen.push_back(row);
        }
        return chosen;
    }();
    return rows;
}

void CheckFilmLook(const TFilmOptions& options)
{
    // Without a timing the rate is the video's.
    TTimingOptions timing = options.Timing;
    // Only the copy loses its rate, so that the timing check does not see one without a timing.
    // The options keep theirs, and FilmFrames reads it from there.
    if (!timing.Timed()) timing.Fps.reset();
    CheckTimingOptions(timing, "film");
    CheckClearanceOptions(options.Clearance, "film");
    CheckPlayOptions(options.Play);
}

// Beyond the look, a run must have something to do: frames to write, a recipe to save or one to
// show. A video is refused without a frames folder even when --save or --show is given.
void CheckFilmOptions(const TFilmOptions& options)
{
    CheckFilmLook(options);
    if (options.Play.OutDir.empty() && !options.Save && !options.Show)
        throw THostError("film needs --out DIR for the frames, or --save or --show (see --help)");
    if (options.Play.OutDir.empty() && !options.Play.Video.empty())
        throw THostError("--video needs --out DIR, the film's frames");
}

std::vector<TScriptFrame> FilmFrames(const TFilmOptions& options, std::string_view bytes, const TGridView& grid,
                                     int& fps, std::vector<std::string>& summary)
{
    const std::string& script = options.Script;
    // The rate is settled first because timing the flight needs it; callers also get it for an
    // untimed film, to play the frames at.
    fps = ScriptFramesPerSecond(options.Timing.Fps, bytes, script);
    std::vector<TScriptFrame> frames;
    // A timed film reads the script as a flight path and makes new frames from it; otherwise the
    // script's own frames are taken one for one.
    if (options.Timing.Timed()) {
        TTimedFlight timed = TimeFlight(options.Timing, ReadFlightPath(bytes, script), grid, fps, script);
        // The frames are counted here, before the next line moves them out of `timed`.
        summary.push_back(FrameCount(static_cast<long long>(timed.Frames.size())) + timed.Summary);
        frames = std::move(timed.Frames);
    } else {
        frames = WithHostErrors([&] { return ReadPathData(bytes, script); });
    }
    // Raising comes after timing because it works on the frames that will be rendered, and timing
    // has just replaced them.
    if (options.Clearance.Given()) {
        TRaisedFlight raised = RaiseFlight(options.Clearance, frames, grid, script);
        summary.insert(summary.end(), raised.Summary.begin(), raised.Summary.end());
        frames = std::move(raised.Frames);
    }
    return frames;
}

// Takes the steps of RunFilmCommand up to the frames. --save, --show and --threads have no effect
// here, yet the arguments must still pass CheckFilmOptions and so need --out, --save or --show.
TFilmMade MakeFilmFrames(const std::vector<std::string>& arguments)
{
    std::string bytes;
    TFilmOptions options = ParseScriptCommandLine(FilmCommandLine(), arguments, "film", bytes);
    // The script argument fills only the film's own field, so the play options get their copy by
    // hand.
    options.Play.Script = options.Script;
    CheckFilmOptions(options);
    TTerrainOptions served;
    THostTerrain terrain = LoadScriptTerrain(options.Play.Terrain, bytes, options.Script, &served);
    int fps = 0;
    std::vector<std::string> summary;
    TFilmMade made;
    made.Frames = FilmFrames(options, bytes, terrain.GridView(), fps, summary);
    made.Play = options.Play;
    // The film leaves out play's own --fps row, so the rate found by FilmFrames has to be put in
    // here.
    made.Play.Fps = fps;
    return made;
}

int RunFilmCommand(const std::vector<std::string>& arguments)
{
    const TCommandLine<TFilmOptions>& line = FilmCommandLine();
    std::string bytes;
    TFilmOptions options = ParseScriptCommandLine(line, arguments, "film", bytes);
    // Help is answered before the checks, which would otherwise ask for --out.
    if (options.Help) return ShowUsage(FilmUsage());
    const std::string& script = options.Script;
    options.Play.Script = script;
    CheckFilmOptions(options);
    // Set before the terrain is loaded, so that the limit holds for that work as well as for the
    // rendering.
    if (options.Play.Threads) LimitThreads(unsigned(*options.Play.Threads));

    const TFlagTest isFlag = FlagsOf(line.Options);
    // Read from the arguments again because both --show and --save need to know what the command
    // line alone gave, apart from the recipe.
    const std::vector<TGivenValue> given = CommandLineValues(arguments, isFlag);
    if (options.Show) {
        // The recipe's values are weighed against the given ones first, so that an overridden
        // value is not listed; the given ones are then added.
        std::vector<TGivenValue> inForce =
            RecipeValuesInForce(RecipeValues(ReadFilmRecipe(bytes), script, isFlag), given);
        for (const TGivenValue& value : given) inForce.push_back(value);
        std::fputs(ShownRecipe(inForce, bytes, script).c_str(), stdout);
        // --show alone ends here, before any terrain is loaded; with --out or --save the run goes
        // on.
        if (options.Play.OutDir.empty() && !options.Save) return 0;
    }

    TTerrainOptions served;
    THostTerrain terrain = LoadScriptTerrain(options.Play.Terrain, bytes, script, &served);
    int fps = 0;
    std::vector<std::string> summary;
    std::vector<TScriptFrame> made = FilmFrames(options, bytes, terrain.GridView(), fps, summary);
    for (const std::string& text : summary) std::printf("%s: %s\n", script.c_str(), text.c_str());
    // The record is of the terrain as served, before the film's exaggeration changes it.
    const std::string saved =
        options.Save ? WithTerrainRecordOf(SavedRecipe(bytes, given, script), terrain, served, script) : "";

    // Stays 0 when no film is asked for, so a run that only saves reports success.
    int exitCode = 0;
    if (!options.Play.OutDir.empty()) {
        options.Play.Fps = fps;
        int first = 0;
        // The hash covers the whole film and must be taken before the frames are moved and chosen.
        // Runs that render different --frames of one film thus carry the same hash and can be told
        // to belong together.
        const uint64_t film = ScriptHash(made);
        std::vector<TScriptFrame> frames = ChosenFrames(options.Play, std::move(made), first);
        exitCode = PlayToFiles(options.Play, std::move(frames), first, film, terrain, TerrainSourceName(served));
    } else if (!options.Play.Drape.empty() || !options.Play.ColourFile.empty() || !options.Play.Surround.empty()) {
        // Saved without a film: a drape, colour file or surround the film would refuse is refused all
        // the same.
        const TLookInputs refusedAsTheFilmWould(options.Play, terrain);
    }
    if (options.Save) {
        // ReplaceFile returns a reason only when it fails. That is thrown, so the message below
        // appears only once the script has been replaced.
        if (const auto failure = ReplaceFile(script, saved, ScriptSizeLimit))
            throw THostError(script + ": cannot save the recipe: " + *failure);
        std::printf("%s: the recipe saved\n", script.c_str());
    }
    return exitCode;
}
