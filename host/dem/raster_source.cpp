#include "host/dem/raster_source.h"

#include <algorithm>
#include <cpl_conv.h>
#include <ogr_spatialref.h>

void SetUnitsFromSrs(TRasterGeoreference& georeference, const OGRSpatialReference& srs)
{
    char* wkt = nullptr;
    if (srs.exportToWkt(&wkt) == OGRERR_NONE && wkt != nullptr) georeference.SpatialReferenceWkt = wkt;
    CPLFree(wkt);
    if (srs.IsGeographic()) {
        georeference.Units = TRasterGeoreference::TUnits::Geographic;
        georeference.RadiansPerUnit = srs.GetAngularUnits(nullptr);
        OGRErr error = OGRERR_NONE;
        georeference.SemiMajorAxis = srs.GetSemiMajor(&error);
        georeference.InverseFlattening = srs.GetInvFlattening(&error);
    } else {
        georeference.Units = TRasterGeoreference::TUnits::Linear;
        georeference.MetresPerUnit = srs.IsProjected() ? srs.GetLinearUnits(nullptr) : 1.0;
    }
}

bool IsRotated(const TRasterGeoreference& georeference)
{
    const auto& t = georeference.Transform;
    return georeference.Units != TRasterGeoreference::TUnits::None && (t[2] != 0 || t[4] != 0);
}

TOrientation NorthUp(TRasterGeoreference& georeference, int width, int height)
{
    TOrientation orientation;
    if (georeference.Units == TRasterGeoreference::TUnits::None || IsRotated(georeference)) return orientation;
    auto& t = georeference.Transform;
    if (t[1] < 0) {
        orientation.FlipColumns = true;
        t[0] += width * t[1];
        t[1] = -t[1];
    }
    if (t[5] > 0) {
        orientation.FlipRows = true;
        t[3] += height * t[5];
        t[5] = -t[5];
    }
    return orientation;
}

void TurnRows(float* cells, int width, int rows, TOrientation orientation)
{
    const size_t w = size_t(width);
    if (orientation.FlipRows)
        for (int top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(cells + top * w, cells + (top + 1) * w, cells + bottom * w);
    if (orientation.FlipColumns)
        for (int row = 0; row < rows; ++row) std::reverse(cells + row * w, cells + (row + 1) * w);
}

TMemoryRasterSource::TMemoryRasterSource(std::string name, int width, int height, std::vector<float> cells,
                                         TRasterGeoreference georeference)
    : FName(std::move(name)), FWidth(width), FHeight(height), FCells(std::move(cells)), FGeoreference(georeference)
{}

void TMemoryRasterSource::ReadRows(int first, int count, float* cells)
{
    const auto begin = FCells.begin() + size_t(first) * FWidth;
    std::copy(begin, begin + size_t(count) * FWidth, cells);
}
