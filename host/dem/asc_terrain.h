// ESRI ASCII grids (.asc), read by a parser of our own so that a malformed file is reported with its
// line and the problem found there.
//
// Header lines, in any order, keywords in any case: ncols, nrows, xllcorner or xllcenter, yllcorner or
// yllcenter, cellsize (or dx and dy), and optionally NODATA_value. Then nrows x ncols numbers, the
// top (north) row first, separated by blanks and line breaks. A .prj file beside the grid gives its
// spatial reference; without one the coordinates are taken as metres.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/dem/input_file.h"
#include "host/dem/raster_source.h"

// True for a file name ending in .asc (any case): such files go through TAscRasterSource.
bool IsAsciiGridName(const std::string& path);

class TAscRasterSource : public TRasterSource {
public:
    // Opens the file (a regular file only) and reads its header and its .prj; throws THostError
    // ("FILE:LINE: problem") when it is malformed or its georeference cannot place a terrain.
    explicit TAscRasterSource(const std::string& path);
    ~TAscRasterSource() override;
    TAscRasterSource(const TAscRasterSource&) = delete;
    TAscRasterSource& operator=(const TAscRasterSource&) = delete;
    // Throws THostError when the header promises more values than the rest of the file can hold (each
    // takes a digit and a separator) and more than a small grid's: checked before memory is taken.
    void CheckFileHoldsTheValues() const;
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
    TInputFile FFile;
    std::string FLine;
    char* FBuffer = nullptr;  // getline's, reused from line to line
    size_t FCapacity = 0;
    int64_t FBytesRead = 0;    // through the end of FLine
    int64_t FValuesStart = 0;  // where the first value starts
    size_t FPosition = 0;      // next character of FLine to scan
    long FLineNumber = 0;
    int FColumns = 0;
    int FRows = 0;
    bool FHasNoData = false;
    float FNoData = 0;
    long long FValuesRead = 0;
    TRasterGeoreference FGeoreference;
};
