// A command's options as a table: a row an option, with what --help says of it and how its value is
// read into the command's options record. One parse function walks the arguments by the table and one
// writer lays out the table's lines of --help, so that the two cannot disagree.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "host/kit/argument_reader.h"
#include "host/kit/host_error.h"

template <typename TOptions> struct TOptionRow {
    std::string Name;   // "--out"
    std::string Value;  // what --help calls the value ("FILE"); empty for a flag, which takes none
    std::string Help;   // its text in --help; each "\n" starts a line below the first, in the same column
    std::function<void(TArgumentReader&, TOptions&)> Read;  // takes the value into the record; a flag sets it
    std::string Short = {};                                 // another name ("-v"); empty: none
};

template <typename TOptions> using TOptionTable = std::vector<TOptionRow<TOptions>>;

// What a command reads from its arguments.
template <typename TOptions> struct TCommandLine {
    TOptionTable<TOptions> Options;  // in the order --help lists them; --help itself comes last
    // Takes a positional argument; empty: the command takes none.
    std::function<void(TOptions&, const std::string&)> Positional;
};

// "a", "a or b", "a, b or c"; and the same with "and".
std::string ListedWithOr(const std::vector<std::string>& names);
std::string ListedWithAnd(const std::vector<std::string>& names);

// A term and its text in the two columns of a usage text: "  TERM", then the text from column 22 (or
// two spaces after a longer term; on the next line when the text starts with "\n"), each further line
// of the text indented to that column.
std::string UsageLine(const std::string& term, const std::string& text);

// `text` broken between words into lines of at most `width` characters (a longer word stands alone),
// each ended by "\n".
std::string Wrapped(const std::string& text, size_t width);

// Readers of the plain rows, each into one field: the value as it stands, as a whole number of at least
// 1, as a finite number; a flag set.
template <typename T> auto ValueInto(std::string T::*field)
{
    return [field](TArgumentReader& reader, T& options) { options.*field = reader.Value(); };
}
template <typename T, typename TNumber> auto WholeNumberInto(TNumber T::*field)
{
    return [field](TArgumentReader& reader, T& options) { options.*field = reader.Integer(); };
}
template <typename T, typename TNumber> auto NumberInto(TNumber T::*field)
{
    return [field](TArgumentReader& reader, T& options) { options.*field = reader.Number(); };
}
// Readers of a number held to the values an option takes (TArgumentReader::IntegerWithin, NumberWithin).
template <typename T, typename TNumber> auto WholeNumberWithinInto(TNumber T::*field, int lowest, int highest)
{
    return [field, lowest, highest](TArgumentReader& reader, T& options) {
        options.*field = reader.IntegerWithin(lowest, highest);
    };
}
template <typename T, typename TNumber> auto NumberWithinInto(TNumber T::*field, TNumberRange range)
{
    return [field, range](TArgumentReader& reader, T& options) { options.*field = reader.NumberWithin(range); };
}
template <typename T> auto FlagInto(bool T::*field)
{
    return [field](TArgumentReader&, T& options) { options.*field = true; };
}

// A reader of a value that names one of `choices`; any other throws THostError "NAME needs a or b,
// not 'VALUE'".
template <typename T, typename TValue>
auto ChoiceInto(TValue T::*field, std::vector<std::pair<std::string, TValue>> choices)
{
    return [field, choices](TArgumentReader& reader, T& options) {
        const std::string value = reader.Value();
        std::vector<std::string> names;
        for (const auto& [name, choice] : choices) {
            if (value == name) {
                options.*field = choice;
                return;
            }
            names.push_back(name);
        }
        throw THostError(reader.Name() + " needs " + ListedWithOr(names) + ", not '" + value + "'");
    };
}

// Tables one after another.
template <typename TOptions> TOptionTable<TOptions> Joined(std::initializer_list<TOptionTable<TOptions>> tables)
{
    TOptionTable<TOptions> rows;
    for (const TOptionTable<TOptions>& table : tables) rows.insert(rows.end(), table.begin(), table.end());
    return rows;
}

// The rows of a part of the record (its terrain options), reading into that part.
template <typename TOptions, typename TPart>
TOptionTable<TOptions> PartRows(TPart TOptions::*part, const TOptionTable<TPart>& partRows)
{
    TOptionTable<TOptions> rows;
    for (const TOptionRow<TPart>& row : partRows)
        rows.push_back(
            {row.Name, row.Value, row.Help,
             [part, read = row.Read](TArgumentReader& reader, TOptions& options) { read(reader, options.*part); },
             row.Short});
    return rows;
}

// Takes the reader's current argument when a row names it and returns true; false leaves it to the
// caller. Throws THostError for a flag given a value and for a malformed value.
template <typename TOptions>
bool ReadOption(const TOptionTable<TOptions>& rows, TArgumentReader& reader, TOptions& options)
{
    for (const TOptionRow<TOptions>& row : rows)
        if (reader.Name() == row.Name || (!row.Short.empty() && reader.Name() == row.Short)) {
            if (row.Value.empty()) reader.NoValue();
            row.Read(reader, options);
            return true;
        }
    return false;
}

// The record the arguments give, read by the table. "--help" or "-h" sets options.Help and ends the
// reading: what follows is not looked at. Throws THostError for an unknown option or argument and a
// missing or malformed value; what the values mean together is the command's to check.
template <typename TOptions>
TOptions ParseCommandLine(const TCommandLine<TOptions>& line, const std::vector<std::string>& arguments)
{
    TOptions options;
    TArgumentReader reader(arguments);
    while (reader.Next()) {
        if (!reader.IsOption()) {
            if (!line.Positional) reader.Unknown();
            line.Positional(options, reader.Name());
        } else if (reader.Name() == "--help" || reader.Name() == "-h") {
            reader.NoValue();
            options.Help = true;
            break;
        } else if (!ReadOption(line.Options, reader, options)) {
            reader.Unknown();
        }
    }
    return options;
}

// The lines of the rows in a usage text's options: "-s, --name VALUE" and the help.
template <typename TOptions> std::string OptionLines(const TOptionTable<TOptions>& rows)
{
    std::string lines;
    for (const TOptionRow<TOptions>& row : rows) {
        const std::string names = row.Short.empty() ? row.Name : row.Short + ", " + row.Name;
        lines += UsageLine(row.Value.empty() ? names : names + " " + row.Value, row.Help);
    }
    return lines;
}

// Writes a command's usage text to standard output, as its --help; returns the exit code, 0.
int ShowUsage(const std::string& usage);

// The options list of a command's usage text: its rows, then --help.
template <typename TOptions> std::string OptionsUsage(const TCommandLine<TOptions>& line)
{
    return OptionLines(line.Options) + UsageLine("--help", "show this text");
}
