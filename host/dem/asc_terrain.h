// ESRI ASCII grids (.asc), read by a parser of our own so that a malformed file is reported with its
// line and the problem found there.
//
// Header lines, in any order, keywords in any case: ncols, nrows, xllcorner or xllcenter, yllcorner or
// yllcenter, cellsize (or dx and dy), and optionally NODATA_value. Then nrows x ncols numbers, the
// top (north) row first, separated by blanks and line breaks. A .prj file beside the grid gives its
// spatial reference; without one the coordinates are taken as metres.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "host/dem/raster_source.h"

// True for a file name ending in .asc (any case): such files go through TAscRasterSource.
bool IsAsciiGridName(const std::string& path);

class TAscRasterSource : public TRasterSource {
public:
    // Opens the file and reads its header; throws THostError ("FILE:LINE: problem") when it is malformed.
    explicit TAscRasterSource(const std::string& path);
    int Width() const override { return FColumns; }
    int Height() const override { return FRows; }
    const TRasterGeoreference& Georeference() const override { return FGeoreference; }
    const std::string& Name() const override { return FPath; }
    void ReadRows(int first, int count, float* cells) override;

private:
    bool NextLine();
    bool NextToken(std::string_view& token);
    [[noreturn]] void Fail(const std::string& problem) const;  // at the current line
    [[noreturn]] void FailAt(long line, const std::string& problem) const;
    struct THeaderKeywords;
    // The header's keywords and values, up to the first grid value (which is scanned again as data).
    THeaderKeywords ReadHeaderKeywords();
    void ReadHeader();
    void ReadProjection();

    std::string FPath;
    std::ifstream FFile;
    std::string FLine;
    size_t FPosition = 0;  // next character of FLine to scan
    long FLineNumber = 0;
    int FColumns = 0;
    int FRows = 0;
    bool FHasNoData = false;
    float FNoData = 0;
    long long FValuesRead = 0;
    TRasterGeoreference FGeoreference;
};
