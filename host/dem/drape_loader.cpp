#include "host/dem/drape_loader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cpl_error.h>
#include <cstdio>
#include <gdal_priv.h>
#include <gdalwarper.h>
#include <ogr_spatialref.h>
#include <vector>

#include "host/dem/gdal_setup.h"
#include "host/dem/georeference.h"
#include "host/dem/input_file.h"
#include "host/kit/host_error.h"

namespace {

// The largest texture side: past it a drape costs more memory than it shows.
constexpr int MaxTextureSide = 16384;
// Rows of the mask read at a time, so that it costs a strip, not a byte a texel.
constexpr int MaskStrip = 256;

[[noreturn]] void Refuse(const std::string& path, const std::string& why)
{
    throw THostError("--drape " + path + ": " + why);
}

struct TDatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using TDataset = std::unique_ptr<GDALDataset, TDatasetCloser>;

// GDAL's block cache held small while the drape is read: its blocks would otherwise stay beside the
// texture.
class TSmallCache {
public:
    TSmallCache() : FBefore(GDALGetCacheMax64()) { GDALSetCacheMax64(std::min<GIntBig>(FBefore, 32 << 20)); }
    ~TSmallCache() { GDALSetCacheMax64(FBefore); }
    TSmallCache(const TSmallCache&) = delete;
    TSmallCache& operator=(const TSmallCache&) = delete;

private:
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
    if (dataset.RasterIO(GF_Read, x, y, w, h, start, texels[2], texels[3], GDT_Byte, bands, map, 3, GSpacing(3) * width,
                         1, &extra) != CE_None)
        Refuse(path, "cannot read its pixels (" + LastGdalError() + ")");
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

// The texture's size for the drape warped over the terrain's extent: GDAL's suggested cells of the
// drape in the terrain's spatial reference, fitted within the texture's limits.
void WarpedSize(GDALDataset& source, const std::string& sourceWkt, const THostTerrain& terrain, const std::string& path,
                int& width, int& height)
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
    const TMapExtent extent = MapExtentOf(terrain);
    FitSize(std::abs(extent.East - extent.West) / std::abs(suggested[1]),
            std::abs(extent.North - extent.South) / std::abs(suggested[5]), width, height);
}

// A dataset in memory over the terrain's extent, in its spatial reference, whose bands are the
// colour channels of `rgb` (interleaved, width x height) and then `alpha`.
TDataset WarpTarget(std::vector<uint8_t>& rgb, std::vector<uint8_t>& alpha, int colourBands, int width, int height,
                    const THostTerrain& terrain)
{
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("MEM");
    TDataset target(memory->Create("", width, height, 0, GDT_Byte, nullptr));
    for (int band = 0; band < colourBands + 1; ++band) {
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
    const TMapExtent extent = MapExtentOf(terrain);
    double transform[6] = {extent.West, (extent.East - extent.West) / width,   0, extent.North,
                           0,           (extent.South - extent.North) / height};
    target->SetGeoTransform(transform);
    target->SetProjection(terrain.SpatialReferenceWkt.c_str());
    return target;
}

// Warps the drape's colour bands (and its alpha band, if any) into the target's.
void Warp(GDALDataset& source, GDALDataset& target, const TBandLayout& layout, int colourBands,
          const std::string& sourceWkt, const THostTerrain& terrain, const std::string& path)
{
    GDALWarpOptions* options = GDALCreateWarpOptions();
    options->hSrcDS = &source;
    options->hDstDS = &target;
    options->nBandCount = colourBands;
    options->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int) * size_t(colourBands)));
    options->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int) * size_t(colourBands)));
    for (int band = 0; band < colourBands; ++band) {
        options->panSrcBands[band] = layout.Palette ? 1 : layout.Colour[size_t(band)];
        options->panDstBands[band] = band + 1;
    }
    options->nDstAlphaBand = colourBands + 1;
    GDALRasterBand* last = source.GetRasterBand(source.GetRasterCount());
    if (last->GetColorInterpretation() == GCI_AlphaBand && source.GetRasterCount() > colourBands)
        options->nSrcAlphaBand = source.GetRasterCount();
    options->eResampleAlg = layout.Palette ? GRA_NearestNeighbour : GRA_Bilinear;
    options->pTransformerArg = GDALCreateGenImgProjTransformer(&source, sourceWkt.c_str(), &target,
                                                               terrain.SpatialReferenceWkt.c_str(), FALSE, 0, 1);
    options->pfnTransformer = GDALGenImgProjTransform;
    GDALWarpOperation warp;
    CPLErr result = options->pTransformerArg == nullptr ? CE_Failure : warp.Initialize(options);
    if (result == CE_None) result = warp.ChunkAndWarpImage(0, 0, target.GetRasterXSize(), target.GetRasterYSize());
    if (options->pTransformerArg != nullptr) GDALDestroyGenImgProjTransformer(options->pTransformerArg);
    GDALDestroyWarpOptions(options);
    if (result != CE_None) RefuseWarp(path);
}

// The warped texels as colours: palette indices looked up, a grey band made grey, opaque texels
// marked covered and the others cleared.
void ColourWarped(std::vector<uint8_t>& rgb, const std::vector<uint8_t>& alpha, const TBandLayout& layout,
                  int colourBands, GDALColorTable* palette)
{
    for (size_t texel = 0; texel < alpha.size(); ++texel) {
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
}

// Warps the drape into a texture over the terrain's extent in the terrain's spatial reference.
std::vector<uint8_t> Warped(GDALDataset& source, const TBandLayout& layout, const std::string& sourceWkt,
                            const THostTerrain& terrain, const std::string& path, int& width, int& height)
{
    WarpedSize(source, sourceWkt, terrain, path, width, height);
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3, 0);
    std::vector<uint8_t> alpha(size_t(width) * size_t(height), 0);
    const int colourBands = layout.Palette ? 1 : layout.ColourBands;
    TDataset target = WarpTarget(rgb, alpha, colourBands, width, height, terrain);
    Warp(source, *target, layout, colourBands, sourceWkt, terrain, path);
    target.reset();
    ColourWarped(rgb, alpha, layout, colourBands, source.GetRasterBand(1)->GetColorTable());
    return rgb;
}

// The source window of a north-up drape in the terrain's spatial reference over the terrain, and the
// texels of a width x height texture (its size chosen here) it fills: {left, top, columns, rows}.
struct TDrapeWindow {
    double Source[4] = {0, 0, 0, 0};
    int Texels[4] = {0, 0, 0, 0};
};
TDrapeWindow WindowOverTerrain(const double transform[6], int sourceWidth, int sourceHeight,
                               const THostTerrain& terrain, const std::string& path, int& width, int& height)
{
    const TMapExtent extent = MapExtentOf(terrain);
    const double left = (extent.West - transform[0]) / transform[1];
    const double right = (extent.East - transform[0]) / transform[1];
    const double top = (extent.North - transform[3]) / transform[5];
    const double bottom = (extent.South - transform[3]) / transform[5];
    FitSize(std::abs(right - left), std::abs(bottom - top), width, height);
    // Texels run west to east and north to south like the terrain.
    const double x0 = std::max(0.0, std::min(left, right)), x1 = std::min(double(sourceWidth), std::max(left, right));
    const double y0 = std::max(0.0, std::min(top, bottom)), y1 = std::min(double(sourceHeight), std::max(top, bottom));
    if (!(x1 > x0 && y1 > y0)) Refuse(path, "does not overlap the terrain");
    if ((right < left) != (transform[1] < 0) || (bottom < top) != (transform[5] > 0))
        Refuse(path, "an image that is not north up needs a spatial reference to be laid");
    const double perX = width / std::abs(right - left), perY = height / std::abs(bottom - top);
    TDrapeWindow window;
    window.Texels[0] = std::clamp(int(std::lround((x0 - std::min(left, right)) * perX)), 0, width - 1);
    window.Texels[1] = std::clamp(int(std::lround((y0 - std::min(top, bottom)) * perY)), 0, height - 1);
    window.Texels[2] = std::clamp(int(std::lround((x1 - x0) * perX)), 1, width - window.Texels[0]);
    window.Texels[3] = std::clamp(int(std::lround((y1 - y0) * perY)), 1, height - window.Texels[1]);
    window.Source[0] = x0, window.Source[1] = y0, window.Source[2] = x1 - x0, window.Source[3] = y1 - y0;
    return window;
}

// The drape read as it lies: over the terrain's extent when it is georeferenced (north up, in the
// terrain's spatial reference), else the whole image stretched over the terrain.
std::vector<uint8_t> Unwarped(GDALDataset& dataset, const TBandLayout& layout, const double transform[6],
                              bool georeferenced, const THostTerrain& terrain, const std::string& path, int& width,
                              int& height)
{
    const int sourceWidth = dataset.GetRasterXSize(), sourceHeight = dataset.GetRasterYSize();
    TDrapeWindow window;
    if (georeferenced) {
        window = WindowOverTerrain(transform, sourceWidth, sourceHeight, terrain, path, width, height);
    } else {
        FitSize(sourceWidth, sourceHeight, width, height);
        window.Source[2] = double(sourceWidth), window.Source[3] = double(sourceHeight);
        window.Texels[2] = width, window.Texels[3] = height;
    }
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3, 0);
    ReadColours(dataset, layout, window.Source, rgb.data(), width, window.Texels, path);
    GDALRasterBand* first = dataset.GetRasterBand(layout.Colour[0]);
    ApplyMask(*first->GetMaskBand(), layout, first->GetColorTable(), window.Source, rgb.data(), width, window.Texels,
              path);
    return rgb;
}

// The spatial reference of a dataset as WKT; empty when it has none.
std::string SpatialReferenceWktOf(GDALDataset& dataset)
{
    std::string text;
    if (const OGRSpatialReference* srs = dataset.GetSpatialRef(); srs != nullptr) {
        char* wkt = nullptr;
        srs->exportToWkt(&wkt);
        text = wkt != nullptr ? wkt : "";
        CPLFree(wkt);
    }
    return text;
}

bool SameReference(const std::string& wkt, const std::string& otherWkt)
{
    OGRSpatialReference one, other;
    one.importFromWkt(wkt.c_str());
    other.importFromWkt(otherWkt.c_str());
    return one.IsSame(&other) != 0;
}

}  // namespace

std::unique_ptr<TDrapeTexture> LoadDrape(const std::string& path, const THostTerrain& terrain)
{
    // The terrain's own checks: a missing file is said to be missing, and a pipe or a device is refused
    // rather than waited on, by GDAL's file system as well.
    RegisterGdal();
    const TInputCheck input = InspectInputFile(path);
    if (input.Kind != TInputCheck::Regular) Refuse(path, input.Reason);
    CPLSetErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
    const TSmallCache cache;
    TDataset dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (!dataset) Refuse(path, "not an image GDAL can read (" + LastGdalError() + ")");
    const TBandLayout layout = LayoutOf(*dataset, path);

    double transform[6] = {0, 1, 0, 0, 0, 1};
    const bool georeferenced = dataset->GetGeoTransform(transform) == CE_None;
    const std::string sourceWkt = SpatialReferenceWktOf(*dataset);
    const bool bothReferenced = !sourceWkt.empty() && !terrain.SpatialReferenceWkt.empty();
    const bool sameReference =
        !georeferenced || !bothReferenced || SameReference(sourceWkt, terrain.SpatialReferenceWkt);
    const bool rotated = transform[2] != 0 || transform[4] != 0;

    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // World bounds of the texture.
    double minX = terrain.WorldMinX, maxX = terrain.WorldMaxX, minZ = terrain.WorldMinZ, maxZ = terrain.WorldMaxZ;
    if (georeferenced && (!sameReference || (rotated && bothReferenced))) {
        rgb = Warped(*dataset, layout, sourceWkt, terrain, path, width, height);
    } else {
        if (georeferenced && rotated) Refuse(path, "a rotated image needs a spatial reference to be laid");
        rgb = Unwarped(*dataset, layout, transform, georeferenced, terrain, path, width, height);
    }
    if (!AnyCovered(rgb)) Refuse(path, "does not overlap the terrain");
    return std::make_unique<TDrapeTexture>(width, height, std::move(rgb), minX, maxX, minZ, maxZ);
}
