/*
 * Decides whether a raster's cells are unequal on the ground and, if so, presents one band of it
 * resampled onto square cells. TSquareCellWarp chooses a spacing and a target grid, in a local
 * transverse Mercator when the raster has a spatial reference and otherwise in its own
 * coordinates, then chains two virtual GDAL datasets: the selected band and the warp that reads
 * it. Cells are computed when Band() is read, not in the constructor. The helpers report trouble
 * as THostError with GDAL's last message where there is one.
 */
#include "host/square_cells.h"

#include "host/host_error.h"
#include "host/world_mapping.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <limits>
#include <memory>
#include <ogr_spatialref.h>
#include <vector>

namespace {

// 180 / pi, to turn GDAL's radians per unit into the degrees SetTM takes.
constexpr double DegreesPerRadian = 57.29577951308232;

// The text is copied into a string, because GDAL's own buffer changes with its next error.
std::string GdalReason()
{
    const char* text = CPLGetLastErrorMsg();
    return text != nullptr && *text != '\0' ? text : "no reason given";
}

// Shortest text that reads back as the same double, whatever the locale.
std::string NumberText(double value)
{
    // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of
    // room. It writes no terminator, hence the string is built from the end pointer.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// A list of arguments for GDAL's utility functions (a NULL-terminated char* array).
class TArguments {
public:
    void Add(std::string argument) { FTexts.push_back(std::move(argument)); }
    char** Pointers()
    {
        // Built afresh on each call, as adding a text can move the earlier ones and leave old
        // pointers dangling. The result holds until the next Add or Pointers, or the end of this
        // object.
        FPointers.clear();
        for (std::string& text : FTexts)
            FPointers.push_back(text.data());
        FPointers.push_back(nullptr);
        return FPointers.data();
    }

private:
    std::vector<std::string> FTexts;
    std::vector<char*> FPointers;
};

struct TBounds {
    double MinX, MinY, MaxX, MaxY;
};

// For a raster with north up and no rotation: t[1] positive, t[5] negative, t[2] and t[4] unused.
// An origin of (500000, 4000000) with 100 x 50 cells of 10 by -20 gives X 500000 to 501000 and Y
// 3999000 to 4000000.
TBounds SourceBounds(const TRasterGeoreference& georeference, int width, int height)
{
    const auto& t = georeference.Transform;
    return {t[0], t[3] + height * t[5], t[0] + width * t[1], t[3]};
}

// The local transverse Mercator of the raster's centre, and the raster's bounds in it.
std::unique_ptr<OGRSpatialReference> LocalProjection(const OGRSpatialReference& source, const TBounds& bounds,
                                                     TBounds& projected, const std::string& name)
{
    std::unique_ptr<OGRSpatialReference> geographic(source.CloneGeogCS());
    if (!geographic)
        throw THostError(name + ": the raster's spatial reference has no geographic coordinate system");
    // Longitude first, latitude second, whatever order the reference's authority defines;
    // otherwise the centre's two values could be swapped.
    geographic->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    double longitude = (bounds.MinX + bounds.MaxX) / 2, latitude = (bounds.MinY + bounds.MaxY) / 2;
    // A geographic raster's centre is already longitude and latitude; any other has to be
    // transformed.
    if (!source.IsGeographic()) {
        std::unique_ptr<OGRCoordinateTransformation> toGeographic(
            OGRCreateCoordinateTransformation(&source, geographic.get()));
        if (!toGeographic || !toGeographic->Transform(1, &longitude, &latitude))
            throw THostError(name + ": cannot find the raster's centre in latitude and longitude (" +
                             GdalReason() + ")");
    }
    // 1 for a reference in degrees. In grads it is 0.9, so a latitude of 50 becomes 45 degrees.
    const double degreesPerUnit = geographic->GetAngularUnits(nullptr) * DegreesPerRadian;

    auto local = std::make_unique<OGRSpatialReference>();
    local->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    local->SetProjCS("Local transverse Mercator");
    // Keeps the source's own datum, so that the warp involves no datum shift.
    local->CopyGeogCSFrom(geographic.get());
    // The origin is the raster's centre with scale 1 there, which keeps distortion small around it
    // and makes metres in this projection nearly ground metres.
    local->SetTM(latitude * degreesPerUnit, longitude * degreesPerUnit, 1.0, 0.0, 0.0);
    local->SetLinearUnits(SRS_UL_METER, 1.0);

    std::unique_ptr<OGRCoordinateTransformation> toLocal(OGRCreateCoordinateTransformation(&source, local.get()));
    // Straight edges become curves in the projection, so 21 extra points along each edge are
    // projected as well; the corners alone could miss the outermost part.
    if (!toLocal || !toLocal->TransformBounds(bounds.MinX, bounds.MinY, bounds.MaxX, bounds.MaxY, &projected.MinX,
                                              &projected.MinY, &projected.MaxX, &projected.MaxY, 21))
        throw THostError(name + ": cannot project the raster's edges (" + GdalReason() + ")");
    return local;
}

// Empty when the export fails; GDAL's text is freed in either case.
std::string Wkt(const OGRSpatialReference& srs)
{
    char* text = nullptr;
    std::string wkt;
    if (srs.exportToWkt(&text) == OGRERR_NONE && text != nullptr)
        wkt = text;
    CPLFree(text);
    return wkt;
}

// Cells along one side of the target: enough to cover `extent`, at least 1, within GDAL's int sizes.
int CellsFor(double extent, double spacing, const std::string& name)
{
    // The small allowance absorbs rounding: 100.0000000001 cells stay 100 instead of becoming 101.
    const double cells = std::ceil(extent / spacing - 1e-9);
    // Written as a negated "less than" so that NaN is refused too, and done before the conversion,
    // which is undefined for values outside int.
    if (!(cells < double(std::numeric_limits<int>::max())))
        throw THostError(name + ": the raster warped onto square cells would be far too large to serve");
    return std::max(1, int(cells));
}

} // namespace

// Geographic cells always need it, as their sides are angles and not lengths. Without units, or
// with a rotated grid, the answer is no. Otherwise the longer side on the ground may exceed the
// shorter by the tolerance's share, whichever axis it lies on.
bool CellsNeedSquaring(const TRasterGeoreference& georeference, int height)
{
    if (georeference.Units == TRasterGeoreference::TUnits::None || IsRotated(georeference))
        return false;
    if (georeference.Units == TRasterGeoreference::TUnits::Geographic)
        return true;
    const TGroundScale scale = GroundScaleAtCentre(georeference, height);
    const double x = std::abs(georeference.Transform[1]) * scale.X;
    const double y = std::abs(georeference.Transform[5]) * scale.Y;
    return std::max(x, y) > std::min(x, y) * (1 + UnequalCellTolerance);
}

TSquareCellWarp::TSquareCellWarp(GDALDataset* source, int band, const TRasterGeoreference& georeference,
                                 const std::string& name)
{
    TRasterGeoreference& warped = FGeoreference;
    const int width = source->GetRasterXSize(), height = source->GetRasterYSize();
    const TGroundScale scale = GroundScaleAtCentre(georeference, height);
    const double groundX = std::abs(georeference.Transform[1]) * scale.X;
    const double groundY = std::abs(georeference.Transform[5]) * scale.Y;
    // The geometric mean keeps the cell's area, and so roughly the number of cells: 10 m by 40 m
    // becomes 20 m by 20 m.
    const double groundSpacing = std::sqrt(groundX * groundY);
    FSourceSpacingX = groundX;
    FSourceSpacingY = groundY;

    const TBounds bounds = SourceBounds(georeference, width, height);
    TBounds target = bounds;
    // 20 m in a raster measured in feet of 0.3048 m is about 65.6 units. This value stands only
    // when there is no spatial reference; the local projection below is in metres and uses the
    // ground spacing itself.
    double spacing = groundSpacing / georeference.MetresPerUnit; // in the source's own units
    warped = TRasterGeoreference();
    warped.Units = TRasterGeoreference::TUnits::Linear;
    warped.MetresPerUnit = georeference.MetresPerUnit;
    if (!georeference.SpatialReferenceWkt.empty()) {
        OGRSpatialReference sourceSrs;
        sourceSrs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        if (sourceSrs.importFromWkt(georeference.SpatialReferenceWkt.c_str()) != OGRERR_NONE)
            throw THostError(name + ": cannot read the raster's spatial reference");
        // Also replaces `target` with the raster's bounds in the local projection, which the grid
        // below is laid over.
        const auto local = LocalProjection(sourceSrs, bounds, target, name);
        warped.SpatialReferenceWkt = Wkt(*local);
        warped.MetresPerUnit = 1;
        spacing = groundSpacing;
    }

    // Square cells covering the projected raster, centred on it.
    const int columns = CellsFor(target.MaxX - target.MinX, spacing, name);
    const int rows = CellsFor(target.MaxY - target.MinY, spacing, name);
    const double centreX = (target.MinX + target.MaxX) / 2, centreY = (target.MinY + target.MaxY) / 2;
    FWidth = columns;
    FHeight = rows;
    // Rounding up makes the grid slightly larger than the raster, and centring shares the surplus
    // between both sides. An extent of 1050 at a spacing of 20 takes 53 columns, 1060 in all, so 5
    // stick out on each side.
    const double west = centreX - columns * spacing / 2, north = centreY + rows * spacing / 2;
    // GDAL's order: west edge, cell width, 0, north edge, 0, cell height, negative because rows
    // run southwards.
    warped.Transform = {west, spacing, 0, north, 0, -spacing};

    // The chosen band alone, as a virtual dataset, for the warper.
    TArguments select;
    for (const char* argument : {"-of", "VRT", "-b"})
        select.Add(argument);
    select.Add(std::to_string(band));
    // Drops older messages, so that a failure here is not explained by an unrelated earlier one.
    CPLErrorReset();
    GDALTranslateOptions* selectOptions = GDALTranslateOptionsNew(select.Pointers(), nullptr);
    GDALDatasetH selected = GDALTranslate("", GDALDataset::ToHandle(source), selectOptions, nullptr);
    GDALTranslateOptionsFree(selectOptions);
    if (selected == nullptr)
        throw THostError(name + ": cannot select band " + std::to_string(band) + " for warping (" + GdalReason() +
                         ")");
    FSelected = GDALDataset::FromHandle(selected);

    TArguments warp;
    // Float32 is needed for the NaN that marks cells the source does not cover, such as the
    // corners left by a curved outline.
    for (const char* argument : {"-of", "VRT", "-ot", "Float32", "-r", "bilinear", "-dstnodata", "nan", "-wo",
                                 "NUM_THREADS=ALL_CPUS", "-te"})
        warp.Add(argument);
    // -te expects west, south, east, north. Together with -ts it fixes the grid completely, so
    // GDAL's result has to match the Transform, FWidth and FHeight set above; change them
    // together.
    for (double value : {west, north - rows * spacing, west + columns * spacing, north})
        warp.Add(NumberText(value));
    warp.Add("-ts");
    warp.Add(std::to_string(columns));
    warp.Add(std::to_string(rows));
    // Without a target reference the warp stays in the source's coordinates, which `target` is
    // then in as well.
    if (!warped.SpatialReferenceWkt.empty()) {
        warp.Add("-t_srs");
        warp.Add(warped.SpatialReferenceWkt);
    }
    GDALWarpAppOptions* warpOptions = GDALWarpAppOptionsNew(warp.Pointers(), nullptr);
    int usageError = 0;
    GDALDatasetH result = GDALWarp("", nullptr, 1, &selected, warpOptions, &usageError);
    GDALWarpAppOptionsFree(warpOptions);
    if (result == nullptr) {
        // Saved first, since releasing the dataset may change GDAL's last message. The release is
        // done by hand because the destructor does not run for an object whose constructor throws.
        const std::string reason = GdalReason();
        GDALReleaseDataset(selected);
        throw THostError(name + ": GDAL cannot warp the raster onto square cells (" + reason + ")");
    }
    FWarped = GDALDataset::FromHandle(result);
}

TSquareCellWarp::~TSquareCellWarp()
{
    // The warped dataset reads the selection: it goes first.
    if (FWarped != nullptr)
        GDALReleaseDataset(GDALDataset::ToHandle(FWarped));
    if (FSelected != nullptr)
        GDALReleaseDataset(GDALDataset::ToHandle(FSelected));
}

// Number 1 whatever band was chosen, as the selection holds that band alone. It belongs to the
// warped dataset and is valid as long as this object lives.
GDALRasterBand* TSquareCellWarp::Band() const
{
    return FWarped->GetRasterBand(1);
}
