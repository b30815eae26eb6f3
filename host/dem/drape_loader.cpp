#include "host/dem/drape_loader.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cpl_error.h>
#include <cstdio>
#include <gdal_priv.h>
#include <gdalwarper.h>
#include <ogr_spatialref.h>
#include <optional>
#include <vector>

#include "host/dem/bilinear_warp.h"
#include "host/dem/gdal_setup.h"
#include "host/dem/gdal_terrain.h"
#include "host/dem/georeference.h"
#include "host/dem/raster_file.h"
#include "host/dem/raster_warp.h"
#include "host/kit/host_error.h"
#include "util/row_sharing.h"

namespace {

// The largest texture side: past it a drape costs more memory than it shows.
constexpr int MaxTextureSide = 16384;
// Rows of the mask read at a time, so that it costs a strip, not a byte a texel.
constexpr int MaskStrip = 256;
// The most pixels of the image read for a drape: a larger part of it is read from an overview, or
// refused.
constexpr int64_t MaxDrapeReadPixels = int64_t{1} << 30;

[[noreturn]] void Refuse(const std::string& path, const std::string& why)
{
    throw THostError("--drape " + path + ": " + why);
}

// Runs `step`, a check of the host's on the drape, with its refusal named as the drape's.
template <typename TStep> auto AsDrape(const std::string& path, TStep&& step)
{
    try {
        return step();
    } catch (const THostError& error) {
        const std::string message = error.what();
        if (message.compare(0, path.size() + 2, path + ": ") == 0) throw THostError("--drape " + message);
        Refuse(path, message);
    }
}

std::string TooManyPixels(int64_t width, int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels are too many to read (at most " +
           std::to_string(MaxDrapeReadPixels) + ") and it has no overview that small; give it overviews (gdaladdo)";
}

// Refuses a window of `across` x `down` pixels of `band` read into `texelsAcross` x `texelsDown` texels
// when GDAL would read more than MaxDrapeReadPixels for it: GDAL reads a smaller window from the
// coarsest overview that is still at least as fine as the texels, so one such overview within the
// limit bounds what it reads.
void CheckReadable(GDALRasterBand& band, double across, double down, int texelsAcross, int texelsDown,
                   const std::string& path)
{
    if (across * down <= double(MaxDrapeReadPixels)) return;
    const double needed = std::min(across / texelsAcross, down / texelsDown);  // pixels a texel at least
    for (int i = 0; i < band.GetOverviewCount(); ++i) {
        GDALRasterBand* overview = band.GetOverview(i);
        if (overview == nullptr || overview->GetXSize() < 1 || overview->GetYSize() < 1) continue;
        const double factor = double(band.GetXSize()) / overview->GetXSize();
        if (factor <= needed && (across / factor) * (down / factor) <= double(MaxDrapeReadPixels)) return;
    }
    Refuse(path, "its window of " + TooManyPixels(std::llround(across), std::llround(down)));
}

// The drape's file opened as a terrain is (raster_file.h), at `overviewLevel` (-1 for the image itself).
std::unique_ptr<TRasterFile> OpenDrape(const std::string& path, int overviewLevel = -1)
{
    return AsDrape(path, [&] { return std::make_unique<TRasterFile>(path, overviewLevel); });
}

// For warping the whole image: the image itself when it is within MaxDrapeReadPixels, otherwise its
// largest overview that is.
std::unique_ptr<TRasterFile> WithinReadLimit(std::unique_ptr<TRasterFile> file, const std::string& path)
{
    GDALDataset& dataset = file->Dataset();
    const int64_t width = dataset.GetRasterXSize(), height = dataset.GetRasterYSize();
    if (width * height <= MaxDrapeReadPixels) return file;
    GDALRasterBand* band = dataset.GetRasterBand(1);
    int best = -1;
    int64_t bestPixels = 0;
    for (int i = 0; i < band->GetOverviewCount(); ++i) {
        GDALRasterBand* overview = band->GetOverview(i);
        if (overview == nullptr) continue;
        const int64_t pixels = int64_t(overview->GetXSize()) * overview->GetYSize();
        if (pixels <= MaxDrapeReadPixels && pixels > bestPixels) best = i, bestPixels = pixels;
    }
    if (best < 0) Refuse(path, "its " + TooManyPixels(width, height));
    return OpenDrape(path, best);
}

// GDAL's block cache held small while the drape is read: its blocks would otherwise stay beside the
// texture.
class TSmallCache {
public:
    TSmallCache() : FBefore(GDALGetCacheMax64()) { GDALSetCacheMax64(std::min<GIntBig>(FBefore, Small)); }
    ~TSmallCache() { GDALSetCacheMax64(FBefore); }
    // Room for the whole of a warp's source (within the user's limit and MaxWarpCache): the warp reads
    // the source's rows again for every chunk of the texture, and from a cache too small for them
    // it decoded the file several times over, more than half of a drape's warp.
    void HoldWarpSource(GDALDataset& source) const
    {
        const GIntBig bytes = GIntBig(source.GetRasterXSize()) * source.GetRasterYSize() * source.GetRasterCount();
        GDALSetCacheMax64(std::min({FBefore, std::max<GIntBig>(Small, bytes + Small), MaxWarpCache}));
    }
    TSmallCache(const TSmallCache&) = delete;
    TSmallCache& operator=(const TSmallCache&) = delete;

private:
    static constexpr GIntBig Small = GIntBig{32} << 20;
    static constexpr GIntBig MaxWarpCache = GIntBig{512} << 20;
    GIntBig FBefore;
};

// Which bands make the colours.
struct TBandLayout {
    std::array<int, 3> Colour{1, 1, 1};  // red, green and blue bands (1-based); one band for grey
    int ColourBands = 1;                 // bands to warp as colour: 1 (grey, palette) or 3
    bool Palette = false;
};

TBandLayout LayoutOf(GDALDataset& dataset, const std::string& path)
{
    const int count = dataset.GetRasterCount();
    TBandLayout layout;
    if (count >= 3) {
        layout.Colour = {1, 2, 3};
        layout.ColourBands = 3;
    } else if (count >= 1) {
        layout.Palette = dataset.GetRasterBand(1)->GetColorTable() != nullptr;
    } else {
        Refuse(path, "the image has no bands");
    }
    return layout;
}

// The terrain's extent in its map coordinates: west, east, north, south.
struct TMapExtent {
    double West, East, North, South;
};

TMapExtent MapExtentOf(const THostTerrain& terrain)
{
    const TMapPoint northWest = WorldToMap(terrain, {terrain.WorldMinX, terrain.WorldMinZ});
    const TMapPoint southEast = WorldToMap(terrain, {terrain.WorldMaxX, terrain.WorldMaxZ});
    return {northWest.Easting, southEast.Easting, northWest.Northing, southEast.Northing};
}

// A texture size for `across` x `down` texels of the source, kept within limits and its shape.
void FitSize(double across, double down, int& width, int& height)
{
    const double scale = std::min({1.0, MaxTextureSide / std::max(across, 1.0), MaxTextureSide / std::max(down, 1.0)});
    width = std::clamp(int(std::lround(across * scale)), 1, MaxTextureSide);
    height = std::clamp(int(std::lround(down * scale)), 1, MaxTextureSide);
}

// Reads the colour bands of the source window into the texels of the buffer's window.
void ReadColours(GDALDataset& dataset, const TBandLayout& layout, const double window[4], uint8_t* rgb, int width,
                 const int texels[4], const std::string& path)
{
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = layout.Palette ? GRIORA_NearestNeighbour : GRIORA_Bilinear;
    extra.bFloatingPointWindowValidity = TRUE;
    extra.dfXOff = window[0];
    extra.dfYOff = window[1];
    extra.dfXSize = window[2];
    extra.dfYSize = window[3];
    const int bands = layout.Palette ? 1 : 3;
    int map[3] = {layout.Colour[0], layout.Colour[1], layout.Colour[2]};
    uint8_t* start = rgb + 3 * (size_t(texels[1]) * size_t(width) + size_t(texels[0]));
    const auto x = int(std::floor(window[0])), y = int(std::floor(window[1]));
    const int w = std::max(1, std::min(dataset.GetRasterXSize() - x, int(std::ceil(window[0] + window[2])) - x));
    const int h = std::max(1, std::min(dataset.GetRasterYSize() - y, int(std::ceil(window[1] + window[3])) - y));
    CPLErrorReset();
    if (dataset.RasterIO(GF_Read, x, y, w, h, start, texels[2], texels[3], GDT_Byte, bands, map, 3, GSpacing(3) * width,
                         1, &extra) != CE_None)
        Refuse(path, "cannot read its pixels (" + ReadFailure(dataset) + ")");
}

// Opaque texels are marked covered, transparent ones cleared; palette indices become colours.
void ApplyMask(GDALRasterBand& maskBand, const TBandLayout& layout, GDALColorTable* palette, const double window[4],
               uint8_t* rgb, int width, const int texels[4], const std::string& path)
{
    std::vector<std::array<uint8_t, 4>> colours;
    if (layout.Palette && palette != nullptr) {
        colours.resize(256, {0, 0, 0, 0});
        for (int i = 0; i < std::min(256, palette->GetColorEntryCount()); ++i) {
            GDALColorEntry entry;
            palette->GetColorEntryAsRGB(i, &entry);
            colours[size_t(i)] = {uint8_t(entry.c1), uint8_t(entry.c2), uint8_t(entry.c3), uint8_t(entry.c4)};
        }
    }
    std::vector<uint8_t> mask(size_t(texels[2]) * size_t(std::min(MaskStrip, texels[3])));
    for (int strip = 0; strip < texels[3]; strip += MaskStrip) {
        const int rows = std::min(MaskStrip, texels[3] - strip);
        GDALRasterIOExtraArg extra;
        INIT_RASTERIO_EXTRA_ARG(extra);
        extra.eResampleAlg = GRIORA_NearestNeighbour;
        extra.bFloatingPointWindowValidity = TRUE;
        extra.dfXOff = window[0];
        extra.dfYOff = window[1] + window[3] * strip / texels[3];
        extra.dfXSize = window[2];
        extra.dfYSize = window[3] * rows / texels[3];
        const auto x = int(std::floor(extra.dfXOff)), y = int(std::floor(extra.dfYOff));
        const int w = std::max(1, std::min(maskBand.GetXSize() - x, int(std::ceil(extra.dfXOff + extra.dfXSize)) - x));
        const int h = std::max(1, std::min(maskBand.GetYSize() - y, int(std::ceil(extra.dfYOff + extra.dfYSize)) - y));
        if (maskBand.RasterIO(GF_Read, x, y, w, h, mask.data(), texels[2], rows, GDT_Byte, 0, 0, &extra) != CE_None)
            Refuse(path, "cannot read its mask (" + LastGdalError() + ")");
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < texels[2]; ++column) {
                uint8_t* texel =
                    rgb + 3 * (size_t(texels[1] + strip + row) * size_t(width) + size_t(texels[0] + column));
                bool opaque = mask[size_t(row) * size_t(texels[2]) + size_t(column)] >= 128;
                if (!colours.empty()) {
                    const std::array<uint8_t, 4>& colour = colours[texel[0]];
                    opaque = opaque && colour[3] >= 128;
                    texel[0] = colour[0];
                    texel[1] = colour[1];
                    texel[2] = colour[2];
                }
                if (opaque)
                    TDrapeTexture::MarkCovered(texel);
                else
                    texel[0] = texel[1] = texel[2] = 0;
            }
    }
}

bool AnyCovered(const std::vector<uint8_t>& rgb)
{
    for (size_t i = 0; i < rgb.size(); i += 3)
        if (rgb[i] != 0 || rgb[i + 1] != 0 || rgb[i + 2] != 0) return true;
    return false;
}

[[noreturn]] void RefuseWarp(const std::string& path)
{
    Refuse(path, "cannot be warped into the terrain's spatial reference (" + LastGdalError() + ")");
}

// The part of the terrain's extent the drape covers once warped, and the texture's size for it: GDAL's
// suggested cells of the drape in the terrain's spatial reference, fitted within the texture's limits.
TMapExtent WarpedSize(GDALDataset& source, const std::string& sourceWkt, const THostTerrain& terrain,
                      const std::string& path, int& width, int& height)
{
    void* suggest = GDALCreateGenImgProjTransformer(&source, sourceWkt.c_str(), nullptr,
                                                    terrain.SpatialReferenceWkt.c_str(), FALSE, 0, 1);
    if (suggest == nullptr) RefuseWarp(path);
    double suggested[6];
    int suggestedWidth = 0, suggestedHeight = 0;
    const CPLErr fit = GDALSuggestedWarpOutput(&source, GDALGenImgProjTransform, suggest, suggested, &suggestedWidth,
                                               &suggestedHeight);
    GDALDestroyGenImgProjTransformer(suggest);
    if (fit != CE_None) RefuseWarp(path);
    const TMapExtent whole = MapExtentOf(terrain);
    const TMapExtent extent{
        std::max(whole.West, suggested[0]), std::min(whole.East, suggested[0] + suggestedWidth * suggested[1]),
        std::min(whole.North, suggested[3]), std::max(whole.South, suggested[3] + suggestedHeight * suggested[5])};
    if (!(extent.East > extent.West && extent.North > extent.South)) Refuse(path, "does not overlap the terrain");
    FitSize(std::abs(extent.East - extent.West) / std::abs(suggested[1]),
            std::abs(extent.North - extent.South) / std::abs(suggested[5]), width, height);
    return extent;
}

// A dataset in memory over `extent`, in the terrain's spatial reference, whose bands are the colour
// channels of `rgb` (interleaved, width x height) and then `alpha`; none while they are empty.
TOwnedDataset WarpTarget(std::vector<uint8_t>& rgb, std::vector<uint8_t>& alpha, int colourBands, int width, int height,
                         const TMapExtent& extent, const THostTerrain& terrain)
{
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
    TOwnedDataset target(memory->Create("", width, height, 0, GDT_Byte, nullptr));
    for (int band = 0; !rgb.empty() && band < colourBands + 1; ++band) {
        char pointer[64], pixelOffset[32], lineOffset[48];
        const bool isAlpha = band == colourBands;
        std::snprintf(pointer, sizeof pointer, "DATAPOINTER=%p",
                      static_cast<void*>(isAlpha ? alpha.data() : rgb.data() + band));
        std::snprintf(pixelOffset, sizeof pixelOffset, "PIXELOFFSET=%d", isAlpha ? 1 : 3);
        std::snprintf(lineOffset, sizeof lineOffset, "LINEOFFSET=%lld", (long long)width * (isAlpha ? 1 : 3));
        char* options[] = {pointer, pixelOffset, lineOffset, nullptr};
        target->AddBand(GDT_Byte, options);
        if (isAlpha) target->GetRasterBand(band + 1)->SetColorInterpretation(GCI_AlphaBand);
    }
    double transform[6] = {extent.West, (extent.East - extent.West) / width,   0, extent.North,
                           0,           (extent.South - extent.North) / height};
    target->SetGeoTransform(transform);
    target->SetProjection(terrain.SpatialReferenceWkt.c_str());
    return target;
}

// Gives the warp the source bands' no-data values, when every band warped has one: a pixel is left
// out where all of them match (an RGB image's black 0, 0, 0 where each band's no-data is 0).
void SetSourceNoData(GDALDataset& source, GDALWarpOptions& options)
{
    std::vector<double> values;
    for (int band = 0; band < options.nBandCount; ++band) {
        int has = FALSE;
        const double value = source.GetRasterBand(options.panSrcBands[band])->GetNoDataValue(&has);
        if (!has) return;
        values.push_back(value);
    }
    options.padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double) * values.size()));
    std::copy(values.begin(), values.end(), options.padfSrcNoDataReal);
    options.papszWarpOptions = CSLSetNameValue(options.papszWarpOptions, "UNIFIED_SRC_NODATA", "YES");
}

int SourceAlphaBand(GDALDataset& source, int colourBands)
{
    GDALRasterBand* last = source.GetRasterBand(source.GetRasterCount());
    const bool alpha = last->GetColorInterpretation() == GCI_AlphaBand && source.GetRasterCount() > colourBands;
    return alpha ? source.GetRasterCount() : 0;
}

// Whether the drape warps on GDAL's kernel (palette indices, an alpha band, a mask) rather than our
// own, which takes the bands' no-data values alone.
bool WarpsOnGdal(GDALDataset& source, const TBandLayout& layout)
{
    if (layout.Palette || SourceAlphaBand(source, layout.ColourBands) != 0) return true;
    for (int band = 0; band < layout.ColourBands; ++band) {
        const int flags = source.GetRasterBand(layout.Colour[size_t(band)])->GetMaskFlags();
        if (flags != GMF_ALL_VALID && flags != GMF_NODATA) return true;
    }
    return false;
}

// Warps the drape's colour bands (and its alpha band, if any): GDAL's warp into the target's bands, our
// own into `rgb` as the texture's texels.
void Warp(const TRasterFile& file, GDALDataset& target, const TBandLayout& layout, int colourBands,
          const std::string& sourceWkt, const THostTerrain& terrain, const std::string& path, std::vector<uint8_t>& rgb)
{
    GDALDataset& source = file.Dataset();
    GDALWarpOptions* options = GDALCreateWarpOptions();
    options->nBandCount = colourBands;
    options->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int) * size_t(colourBands)));
    options->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int) * size_t(colourBands)));
    for (int band = 0; band < colourBands; ++band) {
        options->panSrcBands[band] = layout.Palette ? 1 : layout.Colour[size_t(band)];
        options->panDstBands[band] = band + 1;
    }
    options->nDstAlphaBand = colourBands + 1;
    options->nSrcAlphaBand = SourceAlphaBand(source, colourBands);
    // Without an alpha band, the bands' no-data values mark what the image leaves out, as they do
    // when it is read unwarped; a per-dataset mask the warper takes of itself.
    if (options->nSrcAlphaBand == 0) SetSourceNoData(source, *options);
    if (!WarpsOnGdal(source, layout)) {
        // The common case, colours and no-data, on our own warp: GDAL's general kernel takes many
        // times as long for it.
        const std::vector<int> bands(options->panSrcBands, options->panSrcBands + colourBands);
        std::optional<std::vector<double>> noData;
        if (options->padfSrcNoDataReal != nullptr)
            noData.emplace(options->padfSrcNoDataReal, options->padfSrcNoDataReal + colourBands);
        GDALDestroyWarpOptions(options);
        const auto openAgain = [&file] { return file.OpenAgain(); };
        if (!WarpBilinear(source, openAgain, bands, noData, sourceWkt, target, terrain.SpatialReferenceWkt, rgb))
            RefuseWarp(path);
        return;
    }
    options->eResampleAlg = layout.Palette ? GRA_NearestNeighbour : GRA_Bilinear;
    const bool warped = WarpInto(*options, source, sourceWkt, target, terrain.SpatialReferenceWkt);
    GDALDestroyWarpOptions(options);
    if (!warped) RefuseWarp(path);
}

// The warped texels as colours: palette indices looked up, a grey band made grey, opaque texels
// marked covered and the others cleared.
void ColourWarped(std::vector<uint8_t>& rgb, const std::vector<uint8_t>& alpha, int width, int height,
                  const TBandLayout& layout, int colourBands, GDALColorTable* palette)
{
    ShareRows(height, 64, ThreadsForCells(int64_t(width) * height), [&](int firstRow, int endRow) {
        for (size_t texel = size_t(firstRow) * size_t(width); texel < size_t(endRow) * size_t(width); ++texel) {
            uint8_t* colour = rgb.data() + 3 * texel;
            bool opaque = alpha[texel] >= 128;
            if (layout.Palette) {
                const GDALColorEntry* entry = palette->GetColorEntry(colour[0]);
                opaque = opaque && entry != nullptr && entry->c4 >= 128;
                if (entry != nullptr)
                    colour[0] = uint8_t(entry->c1), colour[1] = uint8_t(entry->c2), colour[2] = uint8_t(entry->c3);
            } else if (colourBands == 1) {
                colour[1] = colour[2] = colour[0];
            }
            if (opaque)
                TDrapeTexture::MarkCovered(colour);
            else
                colour[0] = colour[1] = colour[2] = 0;
        }
    });
}

// Warps the drape into a texture in the terrain's spatial reference over the part of the terrain's
// extent it covers (`covered`).
std::vector<uint8_t> Warped(const TRasterFile& file, const TBandLayout& layout, const std::string& sourceWkt,
                            const THostTerrain& terrain, const std::string& path, int& width, int& height,
                            TMapExtent& covered)
{
    GDALDataset& source = file.Dataset();
    covered = WarpedSize(source, sourceWkt, terrain, path, width, height);
    // GDAL's warp writes through the target's bands into buffers made here, then coloured; our own makes
    // the texels itself, the buffer cleared beside the reading.
    std::vector<uint8_t> rgb, alpha;
    if (WarpsOnGdal(source, layout)) {
        rgb.assign(size_t(width) * size_t(height) * 3, 0);
        alpha.assign(size_t(width) * size_t(height), 0);
    }
    const int colourBands = layout.Palette ? 1 : layout.ColourBands;
    TOwnedDataset target = WarpTarget(rgb, alpha, colourBands, width, height, covered, terrain);
    Warp(file, *target, layout, colourBands, sourceWkt, terrain, path, rgb);
    target.reset();
    // Our own warp leaves its texels as the texture keeps them.
    if (!alpha.empty())
        ColourWarped(rgb, alpha, width, height, layout, colourBands, source.GetRasterBand(1)->GetColorTable());
    return rgb;
}

// The source window of a north-up drape in the terrain's spatial reference over the terrain, {left,
// top, columns, rows}, and the texels of the width x height texture (its size chosen here) it fills:
// only the ground the image covers, at most a texel a pixel.
struct TDrapeWindow {
    double Source[4] = {0, 0, 0, 0};
    int Texels[4] = {0, 0, 0, 0};
    TMapExtent Covered{};  // the texture's extent
};
TDrapeWindow WindowOverTerrain(const double transform[6], int sourceWidth, int sourceHeight,
                               const THostTerrain& terrain, const std::string& path, int& width, int& height)
{
    const TMapExtent extent = MapExtentOf(terrain);
    const double left = (extent.West - transform[0]) / transform[1];
    const double right = (extent.East - transform[0]) / transform[1];
    const double top = (extent.North - transform[3]) / transform[5];
    const double bottom = (extent.South - transform[3]) / transform[5];
    // Texels run west to east and north to south like the terrain.
    const double x0 = std::max(0.0, std::min(left, right)), x1 = std::min(double(sourceWidth), std::max(left, right));
    const double y0 = std::max(0.0, std::min(top, bottom)), y1 = std::min(double(sourceHeight), std::max(top, bottom));
    if (!(x1 > x0 && y1 > y0)) Refuse(path, "does not overlap the terrain");
    if ((right < left) != (transform[1] < 0) || (bottom < top) != (transform[5] > 0))
        Refuse(path, "an image that is not north up needs a spatial reference to be laid");
    FitSize(x1 - x0, y1 - y0, width, height);
    TDrapeWindow window;
    window.Texels[2] = width, window.Texels[3] = height;
    window.Source[0] = x0, window.Source[1] = y0, window.Source[2] = x1 - x0, window.Source[3] = y1 - y0;
    window.Covered = {transform[0] + x0 * transform[1], transform[0] + x1 * transform[1],
                      transform[3] + y0 * transform[5], transform[3] + y1 * transform[5]};
    return window;
}

// The drape read as it lies: over the part of the terrain's extent it covers (`covered`) when it is
// georeferenced (north up, in the terrain's spatial reference), else the whole image stretched over
// the terrain (`covered` left as it is).
std::vector<uint8_t> Unwarped(GDALDataset& dataset, const TBandLayout& layout, const double transform[6],
                              bool georeferenced, const THostTerrain& terrain, const std::string& path, int& width,
                              int& height, TMapExtent& covered)
{
    const int sourceWidth = dataset.GetRasterXSize(), sourceHeight = dataset.GetRasterYSize();
    TDrapeWindow window;
    if (georeferenced) {
        window = WindowOverTerrain(transform, sourceWidth, sourceHeight, terrain, path, width, height);
        covered = window.Covered;
    } else {
        FitSize(sourceWidth, sourceHeight, width, height);
        window.Source[2] = double(sourceWidth), window.Source[3] = double(sourceHeight);
        window.Texels[2] = width, window.Texels[3] = height;
    }
    GDALRasterBand* first = dataset.GetRasterBand(layout.Colour[0]);
    CheckReadable(*first, window.Source[2], window.Source[3], width, height, path);
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3, 0);
    ReadColours(dataset, layout, window.Source, rgb.data(), width, window.Texels, path);
    ApplyMask(*first->GetMaskBand(), layout, first->GetColorTable(), window.Source, rgb.data(), width, window.Texels,
              path);
    return rgb;
}

bool SameReference(const std::string& wkt, const std::string& otherWkt)
{
    OGRSpatialReference one, other;
    one.importFromWkt(wkt.c_str());
    other.importFromWkt(otherWkt.c_str());
    return one.IsSame(&other) != 0;
}

// A terrain's bounds beyond a single's range are refused as its world is laid out; a drape's corners
// are checked here, before GDAL warps from coordinates it can spend minutes projecting.
void CheckCornersWithinSingle(const TRasterGeoreference& georeference, int width, int height, const std::string& path)
{
    const auto& t = georeference.Transform;
    for (const double x : {0.0, double(width)})
        for (const double y : {0.0, double(height)}) {
            const double east = t[0] + x * t[1] + y * t[2], north = t[3] + x * t[4] + y * t[5];
            if (!(std::abs(east) <= FLT_MAX) || !(std::abs(north) <= FLT_MAX)) {
                char corner[80];
                std::snprintf(corner, sizeof corner, "(%.10g, %.10g)", east, north);
                Refuse(path, std::string("its coordinates reach ") + corner + ", beyond a single's range");
            }
        }
}

// The ground a georeferenced drape may cover: the terrain's extent, widened to the land around it,
// in the terrain's coordinates (no grid of its own).
THostTerrain CoverOf(const THostTerrain& terrain, const THostTerrain* around)
{
    THostTerrain cover;
    cover.WorldMinX = terrain.WorldMinX, cover.WorldMaxX = terrain.WorldMaxX;
    cover.WorldMinZ = terrain.WorldMinZ, cover.WorldMaxZ = terrain.WorldMaxZ;
    if (around != nullptr) {
        cover.WorldMinX = std::min(cover.WorldMinX, around->WorldMinX);
        cover.WorldMaxX = std::max(cover.WorldMaxX, around->WorldMaxX);
        cover.WorldMinZ = std::min(cover.WorldMinZ, around->WorldMinZ);
        cover.WorldMaxZ = std::max(cover.WorldMaxZ, around->WorldMaxZ);
    }
    cover.OriginX = terrain.OriginX, cover.OriginZ = terrain.OriginZ;
    cover.MetresPerMapUnit = terrain.MetresPerMapUnit;
    cover.SpatialReferenceWkt = terrain.SpatialReferenceWkt;
    return cover;
}

}  // namespace

std::unique_ptr<TDrapeTexture> LoadDrape(const std::string& path, const THostTerrain& grid, const THostTerrain* around)
{
    const THostTerrain terrain = CoverOf(grid, around);
    const TSmallCache cache;
    std::unique_ptr<TRasterFile> file = OpenDrape(path);
    GDALDataset& dataset = file->Dataset();
    const TBandLayout layout = LayoutOf(dataset, path);

    const TRasterGeoreference georeference = GeoreferenceOf(dataset);
    AsDrape(path, [&] { CheckGeoreference(georeference, dataset.GetRasterXSize(), dataset.GetRasterYSize(), path); });
    const bool georeferenced = georeference.Units != TRasterGeoreference::TUnits::None;
    if (georeferenced) CheckCornersWithinSingle(georeference, dataset.GetRasterXSize(), dataset.GetRasterYSize(), path);
    const double* transform = georeference.Transform.data();
    const std::string& sourceWkt = georeference.SpatialReferenceWkt;
    const bool bothReferenced = !sourceWkt.empty() && !terrain.SpatialReferenceWkt.empty();
    const bool sameReference =
        !georeferenced || !bothReferenced || SameReference(sourceWkt, terrain.SpatialReferenceWkt);
    const bool rotated = transform[2] != 0 || transform[4] != 0;

    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // The texture's extent, for a georeferenced drape: the part of the terrain's it covers.
    TMapExtent covered{};
    if (georeferenced && (!sameReference || (rotated && bothReferenced))) {
        file = WithinReadLimit(std::move(file), path);
        if (WarpsOnGdal(file->Dataset(), layout)) cache.HoldWarpSource(file->Dataset());
        rgb = Warped(*file, layout, sourceWkt, terrain, path, width, height, covered);
    } else {
        if (georeferenced && rotated) Refuse(path, "a rotated image needs a spatial reference to be laid");
        rgb = Unwarped(dataset, layout, transform, georeferenced, terrain, path, width, height, covered);
    }
    if (!AnyCovered(rgb)) Refuse(path, "does not overlap the terrain");
    if (!georeferenced)
        return std::make_unique<TDrapeTexture>(width, height, std::move(rgb), grid.WorldMinX, grid.WorldMaxX,
                                               grid.WorldMinZ, grid.WorldMaxZ);
    const TWorldPoint northWest = MapToWorld(terrain, {covered.West, covered.North});
    const TWorldPoint southEast = MapToWorld(terrain, {covered.East, covered.South});
    return std::make_unique<TDrapeTexture>(width, height, std::move(rgb), northWest.X, southEast.X, northWest.Z,
                                           southEast.Z);
}
