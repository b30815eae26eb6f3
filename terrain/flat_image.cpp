#include "terrain/flat_image.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "terrain/height_ramp.h"

TFlatImage::TFlatImage(QWidget* owner) : QWidget(owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TFlatImage::~TFlatImage() = default;

void TFlatImage::SetGridSize(QPoint gridSize)
{
    Bitmap = QImage();  // release the old bitmap before the new one is had
    if (gridSize.x() > 0 && gridSize.y() > 0) Bitmap = QImage(gridSize.x(), gridSize.y(), QImage::Format_RGB32);

    const int cx = x() + width() / 2;
    const int cy = y() + height() / 2;
    int newWidth;
    int newHeight;
    if (gridSize.x() > gridSize.y()) {
        newWidth = FFixSide;
        newHeight = static_cast<int>(std::nearbyint((static_cast<double>(gridSize.y()) / gridSize.x()) * FFixSide));
    } else {
        newHeight = FFixSide;
        newWidth = gridSize.y() > 0
                       ? static_cast<int>(std::nearbyint((static_cast<double>(gridSize.x()) / gridSize.y()) * FFixSide))
                       : FFixSide;
    }
    // A grid so elongated that its shorter side rounds to nothing still shows a line of pixels.
    newWidth = std::max(newWidth, 1);
    newHeight = std::max(newHeight, 1);
    setGeometry(cx - newWidth / 2, cy - newHeight / 2, newWidth, newHeight);
}

void TFlatImage::PlotHeight(QPoint cell, int elevation)
{
    if (!Bitmap.valid(cell)) return;
    const TRgb c = RampColour(elevation, FMinHeight, FMaxHeight);
    Bitmap.setPixel(cell, qRgb(c.Red, c.Green, c.Blue));
}

void TFlatImage::PlotGrid(const float* heights, int width, int depth)
{
    if (Bitmap.isNull() || heights == nullptr) return;
    const THeightRamp ramp(FMinHeight, FMaxHeight);
    const int columns = std::min(width, Bitmap.width());
    const int rows = std::min(depth, Bitmap.height());
    for (int row = 0; row < rows; ++row) {
        const float* source = heights + static_cast<size_t>(row) * width;
        auto* target = reinterpret_cast<uint32_t*>(Bitmap.scanLine(row));
        for (int column = 0; column < columns; ++column) target[column] = ramp.Argb(THeightRamp::ElevationOf(source[column]));
    }
}

void TFlatImage::DrawMap()
{
    if (FPicture.isNull()) {
        FPicture = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
        FPicture.fill(Qt::white);
    }
    if (!Bitmap.isNull()) {
        // An area-averaging scale, so that a large grid shows its relief rather than every n-th cell.
        FPicture = Bitmap.scaled(width(), height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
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
