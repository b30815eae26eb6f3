/*
 * Opens a raster through GDAL after checking its path, its sidecars and what a VRT refers to, and
 * holds the checked descriptors in FPins for as long as the object lives. The order in the
 * constructor matters: the checks come first, then the pinning, then Open, and last a look at the
 * files GDAL lists for the opened dataset. OpenAgain repeats the last two steps but answers null
 * where the constructor throws. ReadFailure serves callers whose read has already failed, and uses
 * the block list to recognise a file that ends too early.
 */
#include "host/dem/raster_file.h"

#include <algorithm>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cstdlib>
#include <gdal_priv.h>

#include "host/dem/checked_file_system.h"
#include "host/dem/gdal_setup.h"
#include "host/dem/input_file.h"
#include "host/dem/vrt_check.h"
#include "host/kit/host_error.h"
#include "util/shown_text.h"

namespace {

// Every file the opened raster reads (a sidecar, an overview, a VRT's sources) is a regular file of
// data, however GDAL found it.
void CheckListedFiles(GDALDataset& dataset)
{
    char** files = dataset.GetFileList();
    try {
        for (char** file = files; file != nullptr && *file != nullptr; ++file) {
            const TInputCheck check = InspectInputFile(*file);
            if (check.Kind == TInputCheck::Special || check.Kind == TInputCheck::Kernel)
                throw THostError(ShownText(*file, 200) + ": " + check.Reason);
        }
    } catch (...) {
        // The list belongs to the caller of GetFileList, so it is freed on this way out as well as
        // on the normal one.
        CSLDestroy(files);
        throw;
    }
    CSLDestroy(files);
}

// Where the furthest of a GeoTIFF's blocks ends, from GDAL's list of them; 0 when unknown. Only
// the first blocks are looked at: this runs once a read has failed.
int64_t BlocksEnd(GDALDataset& dataset)
{
    // 65536 blocks, counted over all bands together, since `looked` is not reset between them.
    constexpr int MostBlocks = 1 << 16;
    int64_t end = 0, looked = 0;
    for (int b = 1; b <= dataset.GetRasterCount(); ++b) {
        GDALRasterBand* band = dataset.GetRasterBand(b);
        int blockWidth = 0, blockHeight = 0;
        band->GetBlockSize(&blockWidth, &blockHeight);
        if (blockWidth < 1 || blockHeight < 1) return 0;
        // Rounds up so that a partly filled block at the edge counts: 1000 columns in blocks of
        // 256 make (1000 + 255) / 256 = 4.
        const int across = (band->GetXSize() + blockWidth - 1) / blockWidth;
        const int down = (band->GetYSize() + blockHeight - 1) / blockHeight;
        for (int y = 0; y < down; ++y)
            for (int x = 0; x < across; ++x) {
                if (++looked > MostBlocks) return end;
                const std::string block = std::to_string(x) + "_" + std::to_string(y);
                const char* offset = band->GetMetadataItem(("BLOCK_OFFSET_" + block).c_str(), "TIFF");
                const char* size = band->GetMetadataItem(("BLOCK_SIZE_" + block).c_str(), "TIFF");
                // A block lacking either item adds nothing, so a raster that reports none ends at
                // 0 and is not called cut short.
                if (offset != nullptr && size != nullptr)
                    end = std::max<int64_t>(end, std::atoll(offset) + std::atoll(size));
            }
    }
    return end;
}

}  // namespace

std::string ReadFailure(GDALDataset& dataset)
{
    const std::string reason = LastGdalError();
    // This exact text stands for "GDAL left no error". The constructor below compares with it too,
    // so its wording must stay the same in all these places.
    if (reason != "no reason given") return reason;
    const TInputCheck file = InspectInputFile(dataset.GetDescription());
    const int64_t end = BlocksEnd(dataset);
    // A block at offset 4096 with 2048 bytes ends at 6144; in a file of 5000 bytes that shows the
    // end is gone.
    if (file.Kind == TInputCheck::Regular && end > file.Size)
        return "the file is cut short: it ends at byte " + std::to_string(file.Size) + ", its pixels reach byte " +
               std::to_string(end);
    return reason;
}

TRasterFile::TRasterFile(const std::string& path, int overviewLevel)
    : FPath(path), FOverviewLevel(overviewLevel), FPins(std::make_unique<TPinnedFiles>())
{
    RegisterGdal();
    TOpenedInput file(path);
    const TInputCheck& check = file.Check();
    if (check.Kind == TInputCheck::Missing && path.compare(0, 4, "/vsi") == 0)
        throw THostError(path + ": one of GDAL's virtual files (/vsi...); terrain-host reads regular files only");
    if (check.Kind != TInputCheck::Regular) throw THostError(path + ": " + check.Reason);
    TSidecarCheck().Check(path);
    CheckVrt(path, file, *FPins);
    // A failed open has thrown above, so -1 here means the descriptor was already handed over
    // during CheckVrt. The pin must be in place before Open, which reads through it.
    if (file.Fd() >= 0) FPins->Pin(path, file.Release());

    // Clears what earlier GDAL calls left, so that the reason given below belongs to this open.
    CPLErrorReset();
    FDataset = Open();
    if (FDataset == nullptr) {
        const std::string reason = LastGdalError();
        if (reason == "no reason given") throw THostError(path + ": not a raster of a format terrain-host reads");
        throw THostError(path + ": not a raster GDAL can read (" + reason + ")");
    }
    try {
        CheckListedFiles(*FDataset);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the dataset is
        // closed here.
        GDALClose(FDataset);
        throw;
    }
}

GDALDataset* TRasterFile::Open() const
{
    // Level 0 gives "OVERVIEW_LEVEL=0", the largest overview. For -1 the text is built but no
    // options are passed, and GDAL opens the raster itself.
    const std::string level = "OVERVIEW_LEVEL=" + std::to_string(FOverviewLevel);
    const char* const options[] = {level.c_str(), nullptr};
    return GDALDataset::Open(FPath.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, ReadFormatDrivers(),
                             FOverviewLevel >= 0 ? options : nullptr);
}

GDALDataset* TRasterFile::OpenAgain() const
{
    GDALDataset* dataset = Open();
    if (dataset == nullptr) return nullptr;
    try {
        // The files it reads are those checked: the pins serve them, and anything else is checked.
        CheckListedFiles(*dataset);
    } catch (...) {
        GDALClose(dataset);
        return nullptr;
    }
    return dataset;
}

TRasterFile::~TRasterFile()
{
    // Runs before the members are destroyed, so the dataset closes while FPins still holds its
    // files. After Release there is nothing to close.
    if (FDataset != nullptr) GDALClose(FDataset);
}

GDALDataset* TRasterFile::Release()
{
    GDALDataset* dataset = FDataset;
    FDataset = nullptr;
    return dataset;
}
