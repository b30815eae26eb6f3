/*
 * Works out which values of a script's film recipe serve as a command's defaults. RecipeValues
 * turns the entries into option values, CommandLineValues puts the arguments into the same form,
 * and RecipeValuesInForce takes from the first list what the second gives or replaces. The lists
 * are matched by option name, so recipe keys first go through RecipeOption to get the spelling of
 * the FilmRecipeRules table. WithRecipePathsMoved stands apart from that flow: it edits the
 * script's bytes when the script is to be written in another folder.
 */
#include "host/kit/recipe_options.h"

#include <algorithm>

#include "host/kit/script_paths.h"
#include "util/ini_text.h"
#include "util/shown_text.h"

const TRecipeRules& FilmRecipeRules()
{
    // An option in the second list must also be in the first, because paths are recognised by what
    // RecipeOption returns, and that searches the first list only. A rule in the third list works
    // in one direction, so --speed and --duration each need a row to drop the other.
    static const TRecipeRules rules{
        {// the terrain it is made on
         "--terrain", "--band", "--max-size", "--keep-cells", "--nodata", "--origin",
         // its timing and the camera's height
         "--speed", "--duration", "--fps", "--ease", "--min-clearance", "--terrain-follow", "--max-grade",
         // the picture
         "--size", "--fov", "--samples", "--crf",
         // the look
         "--colours", "--sun", "--sun-at", "--no-shadows", "--sky", "--no-occlusion", "--flat-earth", "--drape",
         "--water", "--exaggerate", "--haze"},
        {"--terrain", "--drape"},
        {{"--speed", {"--duration"}},
         {"--duration", {"--speed"}},
         {"--sun", {"--sun-at"}},
         {"--sun-at", {"--sun"}},
         {"--min-clearance", {"--terrain-follow", "--max-grade"}},
         {"--terrain-follow", {"--min-clearance"}}},
    };
    return rules;
}

// Returns the table's spelling, not the key's, so that callers can compare the result with ==.
std::string RecipeOption(const std::string& key)
{
    for (const std::string& option : FilmRecipeRules().Options)
        if (SameIniName(RecipeKey(option), key)) return option;
    return "";
}

std::string RecipeKey(const std::string& option)
{
    // A name without leading dashes comes back unchanged, so ReadGivenValue can pass either an
    // option or a key as written.
    return option.rfind("--", 0) == 0 ? option.substr(2) : option;
}

std::string WithRecipePathsMoved(std::string_view bytes, const std::string& script, const std::string& moved)
{
    const TRecipeRules& rules = FilmRecipeRules();
    // Read once from the old bytes: `standing` points into this list and stays valid while `text`
    // is replaced below.
    const std::vector<TRecipeEntry> recipe = ReadFilmRecipe(bytes);
    std::string text(bytes);
    for (const std::string& option : rules.Paths) {
        // The entry that stands is the last of its key, as RecipeValues reads it.
        const auto standing = std::find_if(recipe.rbegin(), recipe.rend(), [&](const TRecipeEntry& entry) {
            return RecipeOption(entry.Key) == option;
        });
        if (standing == recipe.rend() || standing->Value.empty()) continue;
        // "demo" is a word here and not a file name, so it must not be rewritten; RecipeValues
        // makes the same exception.
        if (option == "--terrain" && standing->Value == "demo") continue;
        const std::string file = FromScriptFolder(standing->Value, script);
        // If the value leads to the same file from both places, the entry keeps its text as
        // written.
        if (FromScriptFolder(standing->Value, moved) == file) continue;
        const std::string value = ToScriptFolder(file, moved);
        const bool repeated = std::count_if(recipe.begin(), recipe.end(), [&](const TRecipeEntry& entry) {
                                  return RecipeOption(entry.Key) == option;
                              }) > 1;
        // A key given twice is written once, at the section's end, so that no earlier entry names the
        // old place.
        if (repeated) text = WithFilmRecipe(text, {}, {standing->Key});
        // Each pass edits the text left by the one before, so a moved --terrain is kept when
        // --drape follows. The key is written as the script spelled it.
        text = WithFilmRecipe(text, {{standing->Key, value}}, {});
    }
    return text;
}

std::vector<TGivenValue> RecipeValues(const std::vector<TRecipeEntry>& recipe, const std::string& script,
                                      const TFlagTest& isFlag)
{
    const TRecipeRules& rules = FilmRecipeRules();
    const std::string from = script + ": [" + FilmSection + "]";
    std::vector<TGivenValue> values;
    for (const TRecipeEntry& entry : recipe) {
        const std::string option = RecipeOption(entry.Key);
        const std::string shown = ShownText(entry.Key) + "=" + ShownText(entry.Value);
        // An unknown key ends the run instead of being skipped, so a misspelt entry cannot go
        // unnoticed.
        if (option.empty()) throw THostError(from + " " + shown + ": no such option of the recipe (see film --help)");
        TGivenValue value{option, entry.Value, from, entry.Key};
        if (isFlag(option)) {
            if (entry.Value == "no") continue;
            if (entry.Value != "yes") throw THostError(from + " " + shown + ": " + option + " takes yes or no");
        }
        // An empty path stays empty; joined to the script's folder it would no longer read as
        // empty.
        if (std::find(rules.Paths.begin(), rules.Paths.end(), option) != rules.Paths.end() && !entry.Value.empty() &&
            !(option == "--terrain" && entry.Value == "demo"))
            value.Value = FromScriptFolder(entry.Value, script);
        // A later entry of the same key stands, as a later option does.
        std::erase_if(values, [&](const TGivenValue& earlier) { return earlier.Option == option; });
        // Appended after the erase, so an option is listed once, at the place of its last entry:
        // speed=100, fps=25, speed=120 gives fps=25, speed=120.
        values.push_back(value);
    }
    return values;
}

std::vector<TGivenValue> CommandLineValues(const std::vector<std::string>& arguments, const TFlagTest& isFlag)
{
    std::vector<TGivenValue> values;
    TArgumentReader reader(arguments);
    while (reader.Next()) {
        if (!reader.IsOption()) continue;
        const std::string name = reader.Name();
        // Stops where ParseCommandLine stops, so that arguments after --help have no effect here
        // either.
        if (name == "--help" || name == "-h") break;
        // A flag gets "yes", the form it has in a recipe. The key stays empty, as there is no
        // recipe entry behind the value.
        TGivenValue value{name, "yes", "the command line", {}};
        // Reading the value also moves the reader past it; otherwise the next round would take it
        // for an argument of its own.
        if (!isFlag(name)) value.Value = reader.Value();
        std::erase_if(values, [&](const TGivenValue& earlier) { return earlier.Option == name; });
        values.push_back(value);
    }
    return values;
}

std::vector<TGivenValue> RecipeValuesInForce(const std::vector<TGivenValue>& recipe,
                                             const std::vector<TGivenValue>& commandLine)
{
    // With speed=100 and fps=25 in the recipe and --duration 60 on the command line, this gathers
    // --duration and --speed, and only fps=25 stays in force.
    std::vector<std::string> dropped;
    for (const TGivenValue& given : commandLine) {
        dropped.push_back(given.Option);
        for (const auto& [option, replaced] : FilmRecipeRules().Replaces)
            if (option == given.Option) dropped.insert(dropped.end(), replaced.begin(), replaced.end());
    }
    std::vector<TGivenValue> inForce;
    for (const TGivenValue& value : recipe)
        if (std::find(dropped.begin(), dropped.end(), value.Option) == dropped.end()) inForce.push_back(value);
    // Two entries that stand for each other contradict: the line names them in the recipe, where the
    // user has to choose, not as options that no command line gave.
    const auto shown = [](const TGivenValue& value) {
        return ShownText(value.Key.empty() ? RecipeKey(value.Option) : value.Key) + "=" + ShownText(value.Value);
    };
    // Run after the dropping, so a recipe with both speed and duration passes when the command
    // line gives either one. Every value is held against every other, so the rule of
    // --min-clearance against --max-grade is found whichever entry comes first.
    for (const TGivenValue& value : inForce)
        for (const auto& [option, replaced] : FilmRecipeRules().Replaces) {
            if (option != value.Option) continue;
            for (const TGivenValue& other : inForce)
                if (std::find(replaced.begin(), replaced.end(), other.Option) != replaced.end())
                    throw THostError(value.From + " " + shown(value) + ", " + shown(other) + ": " + value.Option +
                                     " and " + other.Option + " contradict each other; keep one");
        }
    return inForce;
}
