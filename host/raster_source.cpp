/*
 * Fills in a raster's units from its spatial reference and serves rasters held in memory.
 * SetUnitsFromSrs sets the fields that go with the kind of reference and leaves the others as they
 * were, so readers must look at Units first. TMemoryRasterSource owns its cells, row after row
 * without padding.
 */
#include "host/raster_source.h"

#include <algorithm>
#include <cpl_conv.h>
#include <ogr_spatialref.h>

void SetUnitsFromSrs(TRasterGeoreference& georeference, const OGRSpatialReference& srs)
{
    char* wkt = nullptr;
    if (srs.exportToWkt(&wkt) == OGRERR_NONE && wkt != nullptr)
        georeference.SpatialReferenceWkt = wkt;
    // The text is allocated by GDAL and must go back through CPLFree, which accepts null, so this
    // also serves a failed export.
    CPLFree(wkt);
    if (srs.IsGeographic()) {
        georeference.Units = TRasterGeoreference::TUnits::Geographic;
        // Radians in one unit of the coordinates: about 0.01745 for degrees.
        georeference.RadiansPerUnit = srs.GetAngularUnits(nullptr);
        OGRErr error = OGRERR_NONE;
        georeference.SemiMajorAxis = srs.GetSemiMajor(&error);
        georeference.InverseFlattening = srs.GetInvFlattening(&error);
    } else {
        georeference.Units = TRasterGeoreference::TUnits::Linear;
        // A projected reference in feet gives about 0.3048; one that is neither geographic nor
        // projected is taken to be in metres.
        georeference.MetresPerUnit = srs.IsProjected() ? srs.GetLinearUnits(nullptr) : 1.0;
    }
}

TMemoryRasterSource::TMemoryRasterSource(std::string name, int width, int height, std::vector<float> cells,
                                         TRasterGeoreference georeference)
    : FName(std::move(name)), FWidth(width), FHeight(height), FCells(std::move(cells)),
      FGeoreference(georeference)
{
}

// The caller keeps first + count within the height and provides room for count * width floats.
// With a width of 4, first 2 and count 3 copy cells 8 to 19.
void TMemoryRasterSource::ReadRows(int first, int count, float* cells)
{
    // Widened before multiplying, so that the offset into a large raster does not overflow int.
    const auto begin = FCells.begin() + size_t(first) * FWidth;
    std::copy(begin, begin + size_t(count) * FWidth, cells);
}
