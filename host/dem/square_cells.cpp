/*
 * Works out a grid of square ground cells for a raster and has GDAL warp one band onto it.
 * SquareCellGrid settles size, place and projection from the georeference alone, without reading a
 * cell, so a grid can be refused before any warp is set up. The TSquareCellWarp constructor takes
 * that grid, selects the band as a virtual dataset and builds a virtual warp on top of it. Band
 * then yields cells as they are read, while WarpInto runs a separate warp from the same selection
 * straight into the caller's memory. Both warps take their place from FGeoreference, so their
 * cells coincide.
 */
#include "host/dem/square_cells.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <limits>
#include <memory>
#include <ogr_spatialref.h>
#include <vector>

#include "host/dem/gdal_setup.h"
#include "host/dem/georeference.h"
#include "host/dem/load_progress.h"
#include "host/kit/host_error.h"

namespace {

constexpr double DegreesPerRadian = 57.29577951308232;

// How many times the raster's own cells its squared grid may hold.
constexpr double MaxSquaredCellGrowth = 4;

// Shortest text that reads back as the same double, whatever the locale.
std::string NumberText(double value)
{
    // The shortest form of a double needs at most 24 characters, so the conversion cannot run out
    // of room. to_chars writes no terminating NUL, hence the string built from two pointers.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// A list of arguments for GDAL's utility functions (a NULL-terminated char* array).
class TArguments {
public:
    // Growing the list may move the strings, so pointers handed out earlier are invalid after
    // this.
    void Add(std::string argument) { FTexts.push_back(std::move(argument)); }
    char** Pointers()
    {
        // Rebuilt on each call because Add may have moved the texts. The array and the characters
        // belong to this object, which has to live until GDAL has parsed them.
        FPointers.clear();
        for (std::string& text : FTexts) FPointers.push_back(text.data());
        FPointers.push_back(nullptr);
        return FPointers.data();
    }

private:
    std::vector<std::string> FTexts;
    std::vector<char*> FPointers;
};

// Edges in the units of the coordinate system at hand. Y grows northwards, so MinY is the south
// edge.
struct TBounds {
    double MinX, MinY, MaxX, MaxY;
};

// Holds for a north-up transform only: t[5] is negative and the rotation terms t[2] and t[4] are
// not looked at. With t = {100, 10, 0, 500, 0, -20} and 30 x 5 cells the result is X 100 to 400, Y
// 400 to 500.
TBounds SourceBounds(const TRasterGeoreference& georeference, int width, int height)
{
    const auto& t = georeference.Transform;
    return {t[0], t[3] + height * t[5], t[0] + width * t[1], t[3]};
}

// The largest rectangle of the projection, edges along its axes, that lies inside the raster: its edges
// are curves there (meridians converge, parallels bend), and cells outside them would have no data.
TBounds InscribedBounds(OGRCoordinateTransformation& transformation, const TBounds& bounds, const std::string& name)
{
    constexpr int Points = 64;  // along each edge
    // Starts without limits; each projected edge point can only tighten it.
    TBounds inside{-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL};
    for (int i = 0; i <= Points; ++i) {
        const double f = double(i) / Points;
        const double x = bounds.MinX + f * (bounds.MaxX - bounds.MinX);
        const double y = bounds.MinY + f * (bounds.MaxY - bounds.MinY);
        // West, east, south and north edge points.
        double xs[4] = {bounds.MinX, bounds.MaxX, x, x};
        double ys[4] = {y, y, bounds.MinY, bounds.MaxY};
        // Transform overwrites xs and ys in place, so the index alone tells which edge a projected
        // point came from.
        if (!transformation.Transform(4, xs, ys))
            throw THostError(name + ": cannot project the raster's edges (" + LastGdalError() + ")");
        // The innermost point of each edge counts: if the west edge projects to x between -1000
        // and -940, the rectangle starts at -940. Taking the outermost would bring in cells
        // without data.
        inside.MinX = std::max(inside.MinX, xs[0]);
        inside.MaxX = std::min(inside.MaxX, xs[1]);
        inside.MinY = std::max(inside.MinY, ys[2]);
        inside.MaxY = std::min(inside.MaxY, ys[3]);
    }
    // Equal edges are refused too, so the caller gets a rectangle with a positive width and
    // height.
    if (!(inside.MinX < inside.MaxX && inside.MinY < inside.MaxY))
        throw THostError(name + ": the raster's edges cross in the local projection; serve it with --keep-cells");
    return inside;
}

// The local transverse Mercator of the raster's centre, and the rectangle inside the raster in it.
std::unique_ptr<OGRSpatialReference> LocalProjection(const OGRSpatialReference& source, const TBounds& bounds,
                                                     TBounds& projected, const std::string& name)
{
    // The raster's own geographic system, so that finding the centre involves no change of datum.
    std::unique_ptr<OGRSpatialReference> geographic(source.CloneGeogCS());
    if (!geographic) throw THostError(name + ": the raster's spatial reference has no geographic coordinate system");
    // Keeps x as longitude and y as latitude. Some systems define latitude first, and the centre's
    // two coordinates would then be swapped.
    geographic->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    double longitude = (bounds.MinX + bounds.MaxX) / 2, latitude = (bounds.MinY + bounds.MaxY) / 2;
    // The centre of a geographic raster is already in longitude and latitude; that of a projected
    // one has to be converted.
    if (!source.IsGeographic()) {
        std::unique_ptr<OGRCoordinateTransformation> toGeographic(
            OGRCreateCoordinateTransformation(&source, geographic.get()));
        if (!toGeographic || !toGeographic->Transform(1, &longitude, &latitude))
            throw THostError(name + ": cannot find the raster's centre in latitude and longitude (" + LastGdalError() +
                             ")");
    }
    // GetAngularUnits gives radians per unit, while SetTM wants degrees. For a system in gons the
    // factor is 0.9, so a latitude of 50 becomes 45 degrees; for one in degrees it is 1.
    const double degreesPerUnit = geographic->GetAngularUnits(nullptr) * DegreesPerRadian;

    auto local = std::make_unique<OGRSpatialReference>();
    local->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    local->SetProjCS("Local transverse Mercator");
    local->CopyGeogCSFrom(geographic.get());
    // With no false easting or northing, the raster's centre becomes the origin of the projection,
    // where its distortion is least.
    local->SetTM(latitude * degreesPerUnit, longitude * degreesPerUnit, 1.0, 0.0, 0.0);
    local->SetLinearUnits(SRS_UL_METER, 1.0);

    std::unique_ptr<OGRCoordinateTransformation> toLocal(OGRCreateCoordinateTransformation(&source, local.get()));
    if (!toLocal) throw THostError(name + ": cannot project the raster's edges (" + LastGdalError() + ")");
    projected = InscribedBounds(*toLocal, bounds, name);
    return local;
}

std::string Wkt(const OGRSpatialReference& srs)
{
    // GDAL allocates the text, so CPLFree has to release it, after a failed export as well. A
    // failure yields an empty string.
    char* text = nullptr;
    std::string wkt;
    if (srs.exportToWkt(&text) == OGRERR_NONE && text != nullptr) wkt = text;
    CPLFree(text);
    return wkt;
}

// Cells along one side of the target: as many as fit in `extent`, at least 1, within GDAL's int sizes.
int CellsFor(double extent, double spacing, const std::string& name)
{
    // The small addend makes up for rounding in the division: 99.9999999999 counts as 100 cells,
    // not 99.
    const double cells = std::floor(extent / spacing + 1e-9);
    // Tested before the conversion to int, which is undefined for a value out of range. Written as
    // a negation so that NaN is refused as well.
    if (!(cells < double(std::numeric_limits<int>::max())))
        throw THostError(name + ": the raster warped onto square cells would be far too large to serve");
    return std::max(1, int(cells));
}

// What both warps share: Float32, bilinear, voids as NaN, every core.
TArguments CommonWarpArguments()
{
    TArguments warp;
    for (const char* argument :
         {"-ot", "Float32", "-r", "bilinear", "-dstnodata", "nan", "-wo", "NUM_THREADS=ALL_CPUS"})
        warp.Add(argument);
    return warp;
}

// GDAL calls this with the pointer given along with the callback. Returning TRUE lets the warp go
// on; FALSE would cancel it.
int ReportProgress(double fraction, const char*, void* progress)
{
    static_cast<TLoadProgress*>(progress)->Report(fraction);
    return TRUE;
}

}  // namespace

TSquareCellGrid SquareCellGrid(const TRasterGeoreference& georeference, int width, int height, const std::string& name)
{
    const TGroundCellSize ground = GroundCellSize(georeference, height);
    // The geometric mean keeps the cell's area: 60 m x 90 m gives 73.48 m, and 1000 x 1000 such
    // cells become 816 x 1224, still about a million.
    const double groundSpacing = std::sqrt(ground.X * ground.Y);

    const TBounds bounds = SourceBounds(georeference, width, height);
    // Stands as it is for a raster without a spatial reference; otherwise LocalProjection replaces
    // it.
    TBounds target = bounds;
    double spacing = groundSpacing / georeference.MetresPerUnit;  // in the source's own units
    TSquareCellGrid grid;
    TRasterGeoreference& warped = grid.Georeference;
    warped.Units = TRasterGeoreference::TUnits::Linear;
    warped.MetresPerUnit = georeference.MetresPerUnit;
    if (!georeference.SpatialReferenceWkt.empty()) {
        OGRSpatialReference sourceSrs;
        sourceSrs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        if (sourceSrs.importFromWkt(georeference.SpatialReferenceWkt.c_str()) != OGRERR_NONE)
            throw THostError(name + ": cannot read the raster's spatial reference");
        // From here `target` is in metres of the local projection, so the spacing and
        // MetresPerUnit must change to metres with it.
        const auto local = LocalProjection(sourceSrs, bounds, target, name);
        warped.SpatialReferenceWkt = Wkt(*local);
        warped.MetresPerUnit = 1;
        spacing = groundSpacing;
    }

    // Square cells within the projected raster, centred on it.
    grid.Width = CellsFor(target.MaxX - target.MinX, spacing, name);
    // A thin side is what can inflate the count: 10000 x 1 cells of 100 m x 1 m get a spacing of
    // 10 m and become 100000 x 1, ten times as many, which the check below refuses.
    grid.Height = CellsFor(target.MaxY - target.MinY, spacing, name);
    // The count stays about the raster's own but where a side is thinner than one square cell and is
    // rounded up to one: cells far from square would be squared into a grid without bound.
    if (double(grid.Width) * grid.Height > MaxSquaredCellGrowth * (double(width) * height))
        throw THostError(name + ": squaring its cells of " + NumberText(ground.X) + " x " + NumberText(ground.Y) +
                         " m would make " + std::to_string(grid.Width) + " x " + std::to_string(grid.Height) +
                         " cells out of its " + std::to_string(width) + " x " + std::to_string(height) +
                         "; serve it with --keep-cells");
    // Whole cells seldom fill the rectangle. Centring splits the remainder: 1050 m at 100 m gives
    // 10 cells with 25 m left over at either end.
    const double centreX = (target.MinX + target.MaxX) / 2, centreY = (target.MinY + target.MaxY) / 2;
    // GDAL's order: west edge, column step, rotation, north edge, rotation, row step. The row step
    // is negative because rows run from north to south.
    warped.Transform = {centreX - grid.Width * spacing / 2,  spacing, 0,
                        centreY + grid.Height * spacing / 2, 0,       -spacing};
    return grid;
}

TSquareCellWarp::TSquareCellWarp(GDALDataset* source, int band, const TRasterGeoreference& georeference,
                                 const std::string& name)
    : FName(name)
{
    // Comes first because it may throw, and no dataset has been created yet.
    const TSquareCellGrid grid = SquareCellGrid(georeference, source->GetRasterXSize(), source->GetRasterYSize(), name);
    FWidth = grid.Width;
    FHeight = grid.Height;
    FGeoreference = grid.Georeference;
    const int columns = grid.Width, rows = grid.Height;
    const double spacing = FGeoreference.Transform[1];
    const double west = FGeoreference.Transform[0], north = FGeoreference.Transform[3];

    // The chosen band alone, as a virtual dataset, for the warper.
    TArguments select;
    for (const char* argument : {"-of", "VRT", "-b"}) select.Add(argument);
    select.Add(std::to_string(band));
    CPLErrorReset();
    GDALTranslateOptions* selectOptions = GDALTranslateOptionsNew(select.Pointers(), nullptr);
    // An empty name keeps the virtual dataset in memory. It holds no cells but reads them from
    // `source` when asked.
    GDALDatasetH selected = GDALTranslate("", GDALDataset::ToHandle(source), selectOptions, nullptr);
    GDALTranslateOptionsFree(selectOptions);
    if (selected == nullptr)
        throw THostError(name + ": cannot select band " + std::to_string(band) + " for warping (" + LastGdalError() +
                         ")");
    FSelected = GDALDataset::FromHandle(selected);

    TArguments warp = CommonWarpArguments();
    warp.Add("-of");
    warp.Add("VRT");
    warp.Add("-te");
    // GDAL expects west, south, east, north. Together with the cell counts below this fixes the
    // grid exactly, so GDAL chooses no resolution of its own.
    for (double value : {west, north - rows * spacing, west + columns * spacing, north}) warp.Add(NumberText(value));
    warp.Add("-ts");
    warp.Add(std::to_string(columns));
    warp.Add(std::to_string(rows));
    if (!FGeoreference.SpatialReferenceWkt.empty()) {
        warp.Add("-t_srs");
        warp.Add(FGeoreference.SpatialReferenceWkt);
    }
    GDALWarpAppOptions* warpOptions = GDALWarpAppOptionsNew(warp.Pointers(), nullptr);
    int usageError = 0;
    GDALDatasetH result = GDALWarp("", nullptr, 1, &selected, warpOptions, &usageError);
    GDALWarpAppOptionsFree(warpOptions);
    if (result == nullptr) {
        // Copied before the release, which could replace GDAL's last error.
        const std::string reason = LastGdalError();
        // The destructor does not run for a constructor that throws, so the selection is released
        // by hand.
        GDALReleaseDataset(selected);
        throw THostError(name + ": GDAL cannot warp the raster onto square cells (" + reason + ")");
    }
    FWarped = GDALDataset::FromHandle(result);
}

TSquareCellWarp::~TSquareCellWarp()
{
    // The warped dataset reads the selection: it goes first.
    if (FWarped != nullptr) GDALReleaseDataset(GDALDataset::ToHandle(FWarped));
    if (FSelected != nullptr) GDALReleaseDataset(GDALDataset::ToHandle(FSelected));
}

// The band belongs to FWarped and must not be used after this object is gone. It is number 1
// because the selection holds a single band, whatever its number in the source.
GDALRasterBand* TSquareCellWarp::Band() const
{
    return FWarped->GetRasterBand(1);
}

void TSquareCellWarp::WarpInto(float* cells, TLoadProgress& progress) const
{
    // Our grid, seen by GDAL as the band of a dataset in memory with the warped grid's place.
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
    // Created without bands: one made here would have memory of its own. The band added below uses
    // `cells` instead.
    GDALDataset* target = memory->Create("", FWidth, FHeight, 0, GDT_Float32, nullptr);
    if (target == nullptr) throw THostError(FName + ": cannot set up the warp (" + LastGdalError() + ")");
    char pointer[64] = {};  // CPLPrintPointer writes no terminating NUL
    // The driver takes its options as text, so the address travels as a string.
    CPLPrintPointer(pointer, cells, sizeof pointer - 1);
    char** bandOptions = CSLSetNameValue(nullptr, "DATAPOINTER", pointer);
    const CPLErr added = target->AddBand(GDT_Float32, bandOptions);
    CSLDestroy(bandOptions);
    double transform[6];
    std::copy(FGeoreference.Transform.begin(), FGeoreference.Transform.end(), transform);
    target->SetGeoTransform(transform);
    if (!FGeoreference.SpatialReferenceWkt.empty()) {
        OGRSpatialReference srs;
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        srs.importFromWkt(FGeoreference.SpatialReferenceWkt.c_str());
        target->SetSpatialRef(&srs);
    }
    // Checked before warping, since without the band there is nothing to write to. The dataset is
    // closed on this path too.
    if (added != CE_None) {
        GDALClose(target);
        throw THostError(FName + ": cannot set up the warp (" + LastGdalError() + ")");
    }

    TArguments warp = CommonWarpArguments();
    // `cells` may hold anything on entry. INIT_DEST sets the target to no-data first, so cells the
    // source does not reach end as NaN instead of keeping old contents.
    for (const char* argument : {"-wo", "INIT_DEST=NO_DATA", "-multi"}) warp.Add(argument);
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(warp.Pointers(), nullptr);
    GDALWarpAppOptionsSetProgress(options, ReportProgress, &progress);
    GDALDatasetH source = GDALDataset::ToHandle(FSelected);
    CPLErrorReset();
    int usageError = 0;
    // Warps into the existing dataset, which brings its own size, transform and projection; that
    // is why no extent or cell count is among the arguments.
    GDALDatasetH result = GDALWarp(nullptr, GDALDataset::ToHandle(target), 1, &source, options, &usageError);
    GDALWarpAppOptionsFree(options);
    const std::string reason = LastGdalError();
    GDALClose(target);  // our grid stays: the band only borrowed it
    if (result == nullptr) throw THostError(FName + ": GDAL cannot warp the raster onto square cells (" + reason + ")");
}
