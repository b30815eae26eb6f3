/*
 * Parses a text elevation grid in one forward pass, holding a single line of it in memory at a
 * time. Construction scans the header up to the first numeric token, turns the keywords into the
 * grid's size and placement, then takes a spatial reference from a sidecar file if there is one.
 * ReadRows carries on from that same token: header and values share one stream, one line buffer
 * and one scan position, so rows come only once and in order.
 */
#include "host/dem/asc_terrain.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <ogr_spatialref.h>
#include <sstream>

#include "host/kit/host_error.h"
#include "util/shown_text.h"

namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char above 127 may be.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// from_chars takes no leading plus sign; grids written by some tools have one.
std::string_view WithoutPlus(std::string_view token)
{
    return token.size() > 1 && token[0] == '+' ? token.substr(1) : token;
}

// The whole token must be a finite number: "12abc", "inf" and "nan" all fail.
bool ParseDouble(std::string_view token, double& value)
{
    token = WithoutPlus(token);
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc() && end == token.data() + token.size() && std::isfinite(value);
}

// Unlike ParseDouble this lets infinities and NaN through, which ReadRows turns into missing
// cells. A number outside float's range, such as 1e50, fails.
bool ParseFloat(std::string_view token, float& value)
{
    token = WithoutPlus(token);
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc() && end == token.data() + token.size();
}

// Up to this many values a grid is read to its end whatever its file holds: memory for them is small.
constexpr long long ShortGridValues = 1 << 20;

// Spelled in lower case, as the token is lowered before it is compared.
const char* const HeaderKeywords[] = {"ncols",     "nrows",    "xllcorner", "xllcenter", "yllcorner",
                                      "yllcenter", "cellsize", "dx",        "dy",        "nodata_value"};

bool IsHeaderKeyword(const std::string& lower)
{
    return std::find_if(std::begin(HeaderKeywords), std::end(HeaderKeywords),
                        [&](const char* keyword) { return lower == keyword; }) != std::end(HeaderKeywords);
}

}  // namespace

bool IsAsciiGridName(const std::string& path)
{
    return Lower(std::filesystem::path(path).extension().string()) == ".asc";
}

TAscRasterSource::TAscRasterSource(const std::string& path) : FPath(path), FFile(path)
{
    // The order matters: the projection step updates the georeference the header step made, and
    // the check needs both along with the grid's size.
    ReadHeader();
    ReadProjection();
    CheckGeoreference(FGeoreference, FColumns, FRows, FPath);
}

TAscRasterSource::~TAscRasterSource()
{
    // getline allocates this buffer with malloc, so it goes back through free.
    std::free(FBuffer);
}

void TAscRasterSource::CheckFileHoldsTheValues() const
{
    // Widened before multiplying, as the product of two large int counts can overflow an int.
    const long long values = static_cast<long long>(FColumns) * FRows;
    // Two bytes a value, except that the last needs no separator, hence the + 1: the 5 bytes of "1
    // 2 3" have room for (5 + 1) / 2 = 3 values.
    const long long room = (FFile.Size() - FValuesStart + 1) / 2;
    // A grid short of a few values is read, and its message names the line where it ends.
    if (values > room && values > ShortGridValues) {
        std::ostringstream problem;
        problem << FPath << ": the header promises " << FColumns << " x " << FRows << " values, more than its "
                << FFile.Size() << " bytes hold";
        throw THostError(problem.str());
    }
}

void TAscRasterSource::Fail(const std::string& problem) const
{
    FailAt(FLineNumber, problem);
}

void TAscRasterSource::FailAt(long line, const std::string& problem) const
{
    throw THostError(line > 0 ? FPath + ":" + std::to_string(line) + ": " + problem : FPath + ": " + problem);
}

// Replaces FLine, so every token cut from the previous line dangles after this call. At the end of
// the file FLine is left empty and the line number stays at the last line read, which is the one a
// message then names.
bool TAscRasterSource::NextLine()
{
    FPosition = 0;
    FLine.clear();
    const ssize_t length = ::getline(&FBuffer, &FCapacity, FFile.Stream());
    // Saved at once, before a later library call can change errno.
    const int error = errno;
    if (length > 0) FLine.assign(FBuffer, size_t(length));
    if (length <= 0) {
        if (std::ferror(FFile.Stream())) Fail(std::string("cannot read the file (") + std::strerror(error) + ")");
        return false;
    }
    // Counted with the newline still in, as FValuesStart is worked out from this total.
    FBytesRead += length;
    // A carriage return before the newline stays in FLine and is skipped as a blank by NextToken.
    if (FLine.back() == '\n') FLine.pop_back();
    ++FLineNumber;
    return true;
}

// Moves on over blank lines and line ends as needed, so a grid row may be split over several
// lines. False only at the end of the file.
bool TAscRasterSource::NextToken(std::string_view& token)
{
    for (;;) {
        while (FPosition < FLine.size() && std::isspace(static_cast<unsigned char>(FLine[FPosition]))) ++FPosition;
        if (FPosition < FLine.size()) break;
        if (!NextLine()) return false;
    }
    const size_t start = FPosition;
    while (FPosition < FLine.size() && !std::isspace(static_cast<unsigned char>(FLine[FPosition]))) ++FPosition;
    token = std::string_view(FLine).substr(start, FPosition - start);
    return true;
}

struct TAscRasterSource::THeaderKeywords {
    // Both maps are filled together; the line lets a value that is judged only after the scan be
    // reported where it was written.
    std::map<std::string, double> Values;  // by keyword in lower case
    std::map<std::string, long> Lines;     // where each keyword was given
};

TAscRasterSource::THeaderKeywords TAscRasterSource::ReadHeaderKeywords()
{
    THeaderKeywords header;
    std::map<std::string, double>& values = header.Values;
    std::string_view token;
    for (;;) {
        if (!NextToken(token)) Fail(values.empty() ? "the file is empty" : "the file ends before the grid values");
        const std::string keyword = Lower(token);
        if (!IsHeaderKeyword(keyword)) {
            // Any number, NaN and infinity too (no-data values, as anywhere in the grid).
            float number;
            if (!ParseFloat(token, number)) Fail("unknown header keyword '" + ShownText(token, 40) + "'");
            // The first grid value: scan it again as data.
            FPosition -= token.size();
            // The + 1 stands for the newline NextLine removed. For a line "5 6" that starts at
            // byte 100, FBytesRead is 104, so the first value starts at 104 - 4 + 0 = 100.
            FValuesStart = FBytesRead - int64_t(FLine.size() + 1) + int64_t(FPosition);
            break;
        }
        const std::string name(token);  // as written, for messages; `token` ends with its line
        const long keywordLine = FLineNumber;
        std::string_view valueToken;
        // NextToken may cross to a later line, so the line number is compared: a value must share
        // its keyword's line.
        if (!NextToken(valueToken) || FLineNumber != keywordLine) FailAt(keywordLine, "'" + name + "' has no value");
        double value;
        if (!ParseDouble(valueToken, value))
            Fail("the value of '" + name + "' is not a number: '" + ShownText(valueToken, 40) + "'");
        // Keywords are compared lowered, so "NCOLS" after "ncols" is a repeat too.
        if (values.count(keyword)) Fail("'" + name + "' is given twice");
        values[keyword] = value;
        header.Lines[keyword] = keywordLine;
    }
    return header;
}

// The grid's size, cell size, lower left corner and no-data value, from the header's keywords.
void TAscRasterSource::ReadHeader()
{
    THeaderKeywords header = ReadHeaderKeywords();
    std::map<std::string, double>& values = header.Values;
    std::map<std::string, long>& lines = header.Lines;

    auto require = [&](const char* keyword) {
        if (!values.count(keyword)) Fail(std::string("the header has no '") + keyword + "'");
        return values[keyword];
    };
    auto positiveCount = [&](const char* keyword) {
        const double value = require(keyword);
        // The upper bound is tested before the cast, since converting a double beyond int's range
        // is undefined.
        if (value < 1 || value != std::floor(value) || value > std::numeric_limits<int>::max())
            FailAt(lines[keyword], std::string("'") + keyword + "' must be a whole number of at least 1");
        return int(value);
    };
    FColumns = positiveCount("ncols");
    FRows = positiveCount("nrows");

    double dx, dy;
    long cellLine;
    // cellsize wins when dx or dy is given as well; without it both of those are required.
    if (values.count("cellsize")) {
        dx = dy = values["cellsize"];
        cellLine = lines["cellsize"];
    } else if (values.count("dx") || values.count("dy")) {
        dx = require("dx");
        dy = require("dy");
        cellLine = std::max(lines["dx"], lines["dy"]);
    } else {
        Fail("the header has no 'cellsize' (nor 'dx' and 'dy')");
    }
    if (dx <= 0 || dy <= 0) FailAt(cellLine, "the cell size must be greater than 0");

    const bool xCentre = values.count("xllcenter") > 0, yCentre = values.count("yllcenter") > 0;
    if (!xCentre && !values.count("xllcorner")) Fail("the header has no 'xllcorner' or 'xllcenter'");
    if (!yCentre && !values.count("yllcorner")) Fail("the header has no 'yllcorner' or 'yllcenter'");
    // A centre value is the middle of the lower left cell, so half a cell is taken off to reach
    // its edge: xllcenter 105 with dx 10 gives 100.
    const double left = xCentre ? values["xllcenter"] - dx / 2 : values["xllcorner"];
    const double bottom = yCentre ? values["yllcenter"] - dy / 2 : values["yllcorner"];

    if (values.count("nodata_value")) {
        FHasNoData = true;
        // Narrowed to float as the grid's values are, so the equality test in ReadRows can match a
        // value such as 0.1.
        FNoData = float(values["nodata_value"]);
    }
    FGeoreference.Units = TRasterGeoreference::TUnits::Linear;
    // The origin is the top left corner and rows run downwards: yllcorner 200 with 3 rows of 10
    // gives a top of 230 and a row step of -10.
    FGeoreference.Transform = {left, dx, 0, bottom + FRows * dy, 0, -dy};
}

void TAscRasterSource::ReadProjection()
{
    std::filesystem::path projection = FPath;
    projection.replace_extension(".prj");
    std::error_code error;
    // symlink_status looks at the link itself, so a .prj link with no target still counts as
    // present and .PRJ is not tried.
    if (!std::filesystem::exists(std::filesystem::symlink_status(projection, error)))
        projection.replace_extension(".PRJ");
    const std::optional<std::string> text = ReadSidecar(projection.string(), SidecarSizeLimit, "a spatial reference");
    if (!text) return;
    // The text itself: neither a file it names nor a URL is opened.
    OGRSpatialReference srs;
    if (srs.SetFromUserInput(text->c_str(), OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get()) != OGRERR_NONE)
        throw THostError(projection.string() + ": not a spatial reference GDAL can read");
    SetUnitsFromSrs(FGeoreference, srs);
}

// Rows come from wherever the scan stands and `first` is ignored, so callers must ask for them
// from the top down, without gaps or repeats.
void TAscRasterSource::ReadRows(int first, int count, float* cells)
{
    (void)first;
    const long long columns = FColumns;
    const long long total = columns * FRows;
    std::string_view token;
    for (long long i = 0; i < columns * count; ++i) {
        if (!NextToken(token)) {
            std::ostringstream problem;
            problem << "the grid ends after " << FValuesRead << " of its " << total << " values (" << FColumns << " x "
                    << FRows << ")";
            Fail(problem.str());
        }
        float value;
        if (!ParseFloat(token, value)) Fail("'" + ShownText(token, 40) + "' is not a number");
        ++FValuesRead;
        cells[i] =
            (FHasNoData && value == FNoData) || !std::isfinite(value) ? std::numeric_limits<float>::quiet_NaN() : value;
    }
    // Once the last value is in, one more token is looked for: trailing blanks and empty lines
    // pass, anything else is an error.
    if (FValuesRead == total && NextToken(token))
        Fail("more values than ncols x nrows (" + std::to_string(FColumns) + " x " + std::to_string(FRows) + ")");
}
