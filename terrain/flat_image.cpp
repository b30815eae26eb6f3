#include "terrain/flat_image.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "grid/height_ramp.h"
#include "grid/plan_fit.h"
#include "terrain/area_scale.h"
#include "util/alloc_seam.h"
#include "util/huge_page_mapping.h"
#include "util/row_sharing.h"

namespace {
constexpr int64_t ChunkCells = int64_t{1} << 16;  // rows handed out at a time: about this many cells

void UnmapBitmap(void* mapping)
{
    delete static_cast<THugePageMapping*>(mapping);
}

// An RGB32 bitmap whose pixels are left as the system hands them out (not cleared: every pixel is
// plotted afterwards). A large one (32 MB or more) lies in its own mapping on huge pages where the
// system grants them, so that first touching it costs a few hundred page faults rather than tens of
// thousands; a smaller one is faulted in by the colouring threads in parallel just as cheaply.
QImage NewBitmap(int width, int height)
{
    const size_t bytesPerLine = static_cast<size_t>(width) * 4;
    const size_t bytes = bytesPerLine * static_cast<size_t>(height);
    if (bytes >= 16 * THugePageMapping::HugePage) {
        auto* mapping = new THugePageMapping(bytes);
        if (mapping->Data() == nullptr) {
            delete mapping;
            return QImage();
        }
        QImage image(static_cast<uchar*>(mapping->Data()), width, height, static_cast<qsizetype>(bytesPerLine),
                     QImage::Format_RGB32, UnmapBitmap, mapping);
        if (image.isNull()) UnmapBitmap(mapping);
        return image;
    }
    return QImage(width, height, QImage::Format_RGB32);
}

// Longer sides, in pixels, of the bitmaps tried in turn when the grid's own size cannot be had (a
// side beyond what QImage can hold, or memory): each still far finer than the control shows.
constexpr int SampledSides[] = {16384, 4096, 1024};

// A size of the grid's proportions whose longer side is at most `side`, each side at least 1.
QSize SampledSize(QSize grid, int side)
{
    const double scale = std::min(1.0, static_cast<double>(side) / std::max(grid.width(), grid.height()));
    const auto shrink = [scale](int n) {
        return std::max(1, static_cast<int>(std::min<double>(n, std::nearbyint(n * scale))));
    };
    return {shrink(grid.width()), shrink(grid.height())};
}

// The grid index (column or row) that bitmap index i of n shows of a grid of count: the cell under
// the pixel's centre.
int SampleOf(int i, int n, int count)
{
    return static_cast<int>((int64_t{2} * i + 1) * count / (int64_t{2} * n));
}

// The bitmap index of n that shows grid index `cell` of count, or -1 when no pixel does.
int PixelShowing(int cell, int n, int count)
{
    const auto near = static_cast<int>(int64_t{cell} * n / count);
    for (int pixel : {near, near + 1, near - 1})
        if (pixel >= 0 && pixel < n && SampleOf(pixel, n, count) == cell) return pixel;
    return -1;
}

// Colours rows [firstRow, endRow) of the bitmap from the grid, one table lookup per cell.
void ColourRows(uchar* pixels, qsizetype bytesPerLine, const THeightRamp& ramp, const float* heights, int width,
                int columns, int firstRow, int endRow)
{
    for (int row = firstRow; row < endRow; ++row) {
        const float* source = heights + static_cast<size_t>(row) * width;
        auto* target = reinterpret_cast<uint32_t*>(pixels + row * bytesPerLine);
        if (ramp.Tabulated()) {
            for (int column = 0; column < columns; ++column) target[column] = ramp.TabulatedArgbOf(source[column]);
        } else {
            for (int column = 0; column < columns; ++column)
                target[column] = ramp.Argb(THeightRamp::ElevationOf(source[column]));
        }
    }
}

// Rows [firstRow, endRow) of a bitmap smaller than the grid: each pixel the cell under its centre.
void ColourSampledRows(uchar* pixels, qsizetype bytesPerLine, const THeightRamp& ramp, const float* heights, int width,
                       int depth, int rows, const std::vector<int>& gridColumns, int firstRow, int endRow)
{
    for (int row = firstRow; row < endRow; ++row) {
        const float* source = heights + static_cast<size_t>(SampleOf(row, rows, depth)) * width;
        auto* target = reinterpret_cast<uint32_t*>(pixels + row * bytesPerLine);
        for (size_t column = 0; column < gridColumns.size(); ++column) {
            const float value = source[gridColumns[column]];
            target[column] =
                ramp.Tabulated() ? ramp.TabulatedArgbOf(value) : ramp.Argb(THeightRamp::ElevationOf(value));
        }
    }
}
}  // namespace

TFlatImage::TFlatImage(QWidget* owner) : QWidget(owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TFlatImage::~TFlatImage() = default;

void TFlatImage::SetGridSize(QPoint gridSize)
{
    FBitmap = QImage();  // release the old bitmap before the new one is had
    FGrid = QSize(gridSize.x(), gridSize.y());
    if (gridSize.x() > 0 && gridSize.y() > 0) {
        if (!AllocationMustFail("bitmap")) FBitmap = NewBitmap(gridSize.x(), gridSize.y());
        // A grid whose bitmap the toolkit cannot hold (a side beyond its limit, or no memory for it)
        // is shown sampled down into a smaller one.
        for (int side : SampledSides) {
            if (!FBitmap.isNull()) break;
            const QSize sampled = SampledSize(FGrid, side);
            if (sampled == FGrid || AllocationMustFail("sampled bitmap")) continue;
            FBitmap = NewBitmap(sampled.width(), sampled.height());
        }
    }

    const int cx = x() + width() / 2;
    const int cy = y() + height() / 2;
    const TPlanSize fitted = FitLongerSide(gridSize.x(), gridSize.y(), FFixSide);
    setGeometry(cx - fitted.Width / 2, cy - fitted.Height / 2, fitted.Width, fitted.Height);
}

bool TFlatImage::Sampled() const
{
    return !FBitmap.isNull() && FBitmap.size() != FGrid;
}

void TFlatImage::PlotHeight(QPoint cell, int elevation)
{
    if (Sampled()) {
        // The pixel showing the cell, when the cell is the one under that pixel's centre.
        if (cell.x() < 0 || cell.y() < 0 || cell.x() >= FGrid.width() || cell.y() >= FGrid.height()) return;
        const int x = PixelShowing(cell.x(), FBitmap.width(), FGrid.width());
        const int y = PixelShowing(cell.y(), FBitmap.height(), FGrid.height());
        if (x < 0 || y < 0) return;
        cell = QPoint(x, y);
    }
    if (!FBitmap.valid(cell)) return;
    const TRgb c = RampColour(elevation, FMinHeight, FMaxHeight);
    FBitmap.setPixel(cell, qRgb(c.Red, c.Green, c.Blue));
}

void TFlatImage::PlotGrid(const float* heights, int width, int depth)
{
    if (FBitmap.isNull() || heights == nullptr) return;
    const THeightRamp ramp(FMinHeight, FMaxHeight);
    const bool sampled = Sampled() && QSize(width, depth) == FGrid;
    const int columns = sampled ? FBitmap.width() : std::min(width, FBitmap.width());
    const int rows = sampled ? FBitmap.height() : std::min(depth, FBitmap.height());
    if (columns <= 0 || rows <= 0) return;
    std::vector<int> gridColumns;
    if (sampled)
        for (int column = 0; column < columns; ++column) gridColumns.push_back(SampleOf(column, columns, width));
    // Taken once, before the threads: each then writes its own rows of one buffer.
    uchar* const pixels = FBitmap.bits();
    const qsizetype bytesPerLine = FBitmap.bytesPerLine();

    // Rows shared in chunks among threads, as many as the cells are worth.
    const int64_t cells = static_cast<int64_t>(columns) * rows;
    ShareRows(rows, std::max(1, static_cast<int>(ChunkCells / columns)), ThreadsForCells(cells),
              [&](int firstRow, int endRow) {
                  if (sampled)
                      ColourSampledRows(pixels, bytesPerLine, ramp, heights, width, depth, rows, gridColumns, firstRow,
                                        endRow);
                  else
                      ColourRows(pixels, bytesPerLine, ramp, heights, width, columns, firstRow, endRow);
              });
}

void TFlatImage::DrawMap()
{
    if (FPicture.isNull()) {
        FPicture = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
        FPicture.fill(Qt::white);
    }
    if (!FBitmap.isNull()) {
        // An area-averaging scale, so that a large grid shows its relief rather than every n-th cell.
        FPicture = AreaScaled(FBitmap, width(), height());
    }
    update();
}

void TFlatImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (FPicture.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawImage(rect(), FPicture);
}
