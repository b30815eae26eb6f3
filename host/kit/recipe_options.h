// A script's film recipe ([Film], flight/film_recipe.h) read as a command's defaults. Each entry is
// read by the same row of the command's option table as its option on the command line, so that its
// value is checked and refused alike; the command line then overrides it. A recipe key is the long
// name without its dashes; a flag is "yes" or "no"; the paths of a recipe are relative to the script.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flight/film_recipe.h"
#include "host/kit/option_table.h"
#include "util/shown_text.h"

// What a recipe may hold, as one table: the options ("--speed") by the order `film --show` lists them,
// which of them name files, and the options that stand for others (--duration for --speed, ...).
struct TRecipeRules {
    std::vector<std::string> Options;
    std::vector<std::string> Paths;
    // An option given on the command line drops these of the recipe: they would contradict it.
    std::vector<std::pair<std::string, std::vector<std::string>>> Replaces;
};
const TRecipeRules& FilmRecipeRules();

// "--speed" for the key "speed" (any letter case), or empty when no option of the recipe has it.
std::string RecipeOption(const std::string& key);

// The key of an option in a recipe: "speed" for "--speed".
std::string RecipeKey(const std::string& option);

// The bytes of `script` to be written as `moved`, a script in another folder: each path of the recipe
// named again from the new folder, so that it still names the same file; every other line as it was.
std::string WithRecipePathsMoved(std::string_view bytes, const std::string& script, const std::string& moved);

// One value in force and where it came from, for `film --show` and `--save`.
struct TGivenValue {
    std::string Option;  // "--speed"
    std::string Value;   // as given: "100"; "yes" for a flag; a recipe's path as the working folder sees it
    std::string From;    // "the command line", "flight.srp: [Film]"
    std::string Key;     // a recipe's key as written
};

// Whether a command's option ("--keep-cells") is a flag, which takes no value.
using TFlagTest = std::function<bool(const std::string& option)>;

// The flag test of a table's rows.
template <typename TOptions> TFlagTest FlagsOf(const TOptionTable<TOptions>& rows)
{
    return [&rows](const std::string& name) {
        for (const TOptionRow<TOptions>& row : rows)
            if (row.Name == name) return row.Value.empty();
        return false;
    };
}

// The recipe's entries as values of `script`: each key known (else THostError "SCRIPT: [Film] KEY=VALUE:
// no such option of the recipe"), a flag's "no" left out and any other value than "yes" refused, paths
// joined to the script's folder.
std::vector<TGivenValue> RecipeValues(const std::vector<TRecipeEntry>& recipe, const std::string& script,
                                      const TFlagTest& isFlag);

// The options that `arguments` give by the rows, with their values as given, in order; a later one of
// the same name replaces an earlier one.
std::vector<TGivenValue> CommandLineValues(const std::vector<std::string>& arguments, const TFlagTest& isFlag);

// The recipe's values that the command line leaves in force: none that it gives, or replaces.
std::vector<TGivenValue> RecipeValuesInForce(const std::vector<TGivenValue>& recipe,
                                             const std::vector<TGivenValue>& commandLine);

// Reads `value` into `options` by the row of `rows` that has its option; false when none has it.
// Throws THostError, for a value from a recipe naming the script, the key and the value first.
template <typename TOptions>
bool ReadGivenValue(const TOptionTable<TOptions>& rows, const TGivenValue& value, TOptions& options)
{
    for (const TOptionRow<TOptions>& row : rows) {
        if (row.Name != value.Option) continue;
        TArgumentReader reader(row.Value.empty() ? std::vector<std::string>{value.Option}
                                                 : std::vector<std::string>{value.Option, value.Value});
        reader.Next();
        try {
            row.Read(reader, options);
        } catch (const THostError& error) {
            throw THostError(value.From + " " + ShownText(RecipeKey(value.Key.empty() ? value.Option : value.Key)) +
                             "=" + ShownText(value.Value) + ": " + error.what());
        }
        return true;
    }
    return false;
}

// Which of a recipe's options a command takes, and as which of its own: the option's name as the
// command calls it, or empty for one it leaves alone. None: every option the command has, as it is.
using TRecipeTaking = std::function<std::string(const std::string& option)>;

// The options of a command run on a script whose recipe is `recipe`: the recipe's values in force
// (those `takes` takes) read by the table, then the arguments, as ParseCommandLine reads them.
template <typename TOptions>
TOptions ParseWithRecipe(const TCommandLine<TOptions>& line, const std::vector<std::string>& arguments,
                         const std::vector<TRecipeEntry>& recipe, const std::string& script,
                         const TRecipeTaking& takes = {})
{
    const TFlagTest isFlag = FlagsOf(line.Options);
    TOptions options;
    for (TGivenValue value :
         RecipeValuesInForce(RecipeValues(recipe, script, isFlag), CommandLineValues(arguments, isFlag))) {
        if (takes) value.Option = takes(value.Option);
        if (!value.Option.empty()) ReadGivenValue(line.Options, value, options);
    }
    TArgumentReader reader(arguments);
    while (reader.Next()) {
        if (!reader.IsOption()) {
            line.Positional(options, reader.Name());
        } else if (reader.Name() == "--help" || reader.Name() == "-h") {
            options.Help = true;
            break;
        } else if (!ReadOption(line.Options, reader, options)) {
            reader.Unknown();
        }
    }
    return options;
}
