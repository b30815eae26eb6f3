/*
 * Reads a colour file into stops and turns the stops into the renderer's colour table. Parsing
 * goes line by line and keeps each stop's line number, because the stops' order can only be judged
 * later, once percentages and elevations have become heights of a known terrain. The no-data
 * colour is kept apart from the stops and does not enter the table.
 */
#include "host/player/colour_file.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "host/dem/input_file.h"
#include "host/kit/host_error.h"

namespace {

// The names GRASS's colour rules know, with the colours GDAL gives them.
const struct {
    const char* Name;
    TColour Colour;
} NamedColours[] = {
    {"white", {255, 255, 255}}, {"black", {0, 0, 0}},      {"red", {255, 0, 0}},       {"green", {0, 255, 0}},
    {"blue", {0, 0, 255}},      {"yellow", {255, 255, 0}}, {"magenta", {255, 0, 255}}, {"cyan", {0, 255, 255}},
    {"aqua", {0, 191, 191}},    {"grey", {191, 191, 191}}, {"gray", {191, 191, 191}},  {"orange", {255, 127, 0}},
    {"brown", {191, 127, 63}},  {"purple", {127, 0, 255}}, {"violet", {127, 0, 255}},  {"indigo", {0, 127, 255}},
};

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    for (const char c : line) {
        // A run of separators counts as one, since empty fields are dropped: "10, 255:0:0" gives
        // 10, 255, 0 and 0. The carriage return is among them, so that Windows line ends do not
        // stick to the last field.
        if (c == ' ' || c == '\t' || c == ',' || c == ':' || c == '\r') {
            if (!field.empty()) fields.push_back(field), field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty()) fields.push_back(field);
    return fields;
}

bool ReadNumber(const std::string& text, double& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text fails as well, since from_chars reports an error for it; a first field of "%"
    // alone gets here as empty text.
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

bool ReadLevel(const std::string& text, double& value)
{
    int level = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
    // Set before the check, so `value` means something only when the result is true: "300" leaves
    // 300 behind and returns false.
    value = level;
    return error == std::errc() && end == text.data() + text.size() && level >= 0 && level <= 255;
}

std::string Lower(std::string text)
{
    // tolower is undefined for negative values, which a plain char can hold for bytes outside
    // ASCII, hence the cast.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

TColourFile ParseColourFile(const std::string& text, const std::string& path)
{
    TColourFile file;
    file.Path = path;
    size_t begin = 0;
    for (int number = 1; begin < text.size(); ++number) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(begin, end - begin);
        // After a last line without a line break this is one past the text's size, which ends the
        // loop.
        begin = end + 1;
        const std::vector<std::string> fields = Fields(line);
        // Blank and comment lines are skipped but still counted, so that messages give the line
        // number an editor shows.
        if (fields.empty() || fields[0][0] == '#') continue;
        const auto refuse = [&](const std::string& why) {
            throw THostError("--colours " + path + ": line " + std::to_string(number) + ": " + why + " in '" + line +
                             "'");
        };
        TColourFileStop stop;
        stop.Line = number;
        const bool noData = Lower(fields[0]) == "nv";
        std::string value = fields[0];
        stop.Percent = !noData && value.back() == '%';
        if (stop.Percent) value.pop_back();
        if (!noData && !ReadNumber(value, stop.Value))
            refuse("the first field must be an elevation, a percentage (40%) or nv");
        // The number of fields picks the form: two are a value and a colour name, four or five a
        // value and its levels.
        if (fields.size() == 2) {
            bool known = false;
            for (const auto& named : NamedColours)
                if (Lower(fields[1]) == named.Name) stop.Colour = named.Colour, known = true;
            if (!known) refuse("'" + fields[1] + "' is no colour name (white, black, red, green, blue, ...)");
        } else if (fields.size() == 4 || fields.size() == 5) {
            double alpha = 255;
            if (!ReadLevel(fields[1], stop.Colour.Red) || !ReadLevel(fields[2], stop.Colour.Green) ||
                !ReadLevel(fields[3], stop.Colour.Blue) || (fields.size() == 5 && !ReadLevel(fields[4], alpha)))
                refuse("red, green, blue and alpha must be whole numbers from 0 to 255");
            // Without a fifth field alpha is still 255 and the stop is opaque; an alpha of 51
            // gives an opacity of 0.2.
            stop.Opacity = alpha / 255;
        } else {
            refuse("a stop is VALUE R G B [A] or VALUE COLOURNAME");
        }
        // A later nv line replaces an earlier one. As nv is not a stop, a file that holds nothing
        // else is refused below.
        if (noData)
            file.NoData = stop;
        else
            file.Stops.push_back(stop);
    }
    if (file.Stops.empty())
        throw THostError("--colours " + path + ": no colour stops in it (lines of ELEVATION R G B [A])");
    return file;
}

TColourFile ReadColourFile(const std::string& path)
{
    const TOpenedInput input(path);
    if (!input.Check().Reason.empty()) throw THostError("--colours " + path + ": " + input.Check().Reason);
    std::string text;
    try {
        text = input.ReadAtMost(SidecarSizeLimit);
    } catch (const THostError& error) {
        // Caught only to put the option's name in front of the message.
        throw THostError("--colours " + std::string(error.what()));
    }
    if (text.size() > SidecarSizeLimit)
        throw THostError("--colours " + path + ": larger than a colour file (" + std::to_string(SidecarSizeLimit) +
                         " bytes)");
    return ParseColourFile(text, path);
}

TColourTable ColourTableFor(const TColourFile& file, double low, double high, double heightFactor)
{
    std::vector<TColourStop> stops;
    const TColourFileStop* previous = nullptr;
    for (const TColourFileStop& entry : file.Stops) {
        // With low 100, high 500 and a factor of 2, "50%" gives 100 + 0.5 * 400 = 300, and an
        // elevation of 200 gives 100 + 100 * 2 = 300. Percentages are not multiplied by the
        // factor, as the range already includes it.
        const double elevation =
            entry.Percent ? low + entry.Value / 100 * (high - low) : low + (entry.Value - low) * heightFactor;
        // Compared after conversion, so percentages and elevations can be mixed in a file. Equal
        // heights pass and only a drop is refused. `previous` is set whenever `stops` is not
        // empty.
        if (!stops.empty() && elevation < stops.back().Elevation)
            throw THostError("--colours " + file.Path + ": line " + std::to_string(entry.Line) +
                             " goes down from line " + std::to_string(previous->Line) +
                             ": the stops must go up in elevation");
        stops.push_back({elevation, entry.Colour, entry.Opacity});
        previous = &entry;
    }
    return TColourTable(std::move(stops));
}
