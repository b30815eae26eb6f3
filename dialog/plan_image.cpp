#include "dialog/plan_image.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cstdint>
#include <utility>

namespace {
// Floor of num / den for den > 0. The products of a long line's coordinates need more than 64 bits.
int64_t FloorDiv(__int128 num, __int128 den)
{
    __int128 q = num / den;
    if (num % den != 0 && num < 0) --q;
    return static_cast<int64_t>(q);
}

// Along the line's major axis from a to b (a <= b), the minor coordinate at step m:
// the nearest one, a half rounded upward. Both ends land exactly on the end points.
int64_t MinorAt(int64_t m, int64_t majorFrom, int64_t majorTo, int64_t minorFrom, int64_t minorTo)
{
    const __int128 d = majorTo - majorFrom;
    const __int128 num = 2 * static_cast<__int128>(m - majorFrom) * (minorTo - minorFrom) + d;
    return minorFrom + FloorDiv(num, 2 * d);
}
}  // namespace

TPlanImage::TPlanImage(int width, int height)
    : FMap(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32), FPicture()
{
    FMap.fill(Qt::black);
    FPicture = FMap;
}

void TPlanImage::SetMap(const QImage& map)
{
    FMap = map.convertToFormat(QImage::Format_RGB32);
    RestoreMap();
}

void TPlanImage::RestoreMap()
{
    FPicture = FMap;  // shares the pixels until the first figure is drawn
    FDirty = FPicture.rect();
}

QRect TPlanImage::TakeDirtyRect()
{
    return std::exchange(FDirty, QRect());
}

void TPlanImage::MarkDirty(int x0, int y0, int x1, int y1, int margin)
{
    const int64_t left = std::min<int64_t>(x0, x1) - margin, right = std::max<int64_t>(x0, x1) + margin;
    const int64_t top = std::min<int64_t>(y0, y1) - margin, bottom = std::max<int64_t>(y0, y1) + margin;
    if (right < 0 || bottom < 0 || left >= Width() || top >= Height()) return;
    const QRect box(QPoint(static_cast<int>(std::max<int64_t>(left, 0)), static_cast<int>(std::max<int64_t>(top, 0))),
                    QPoint(static_cast<int>(std::min<int64_t>(right, Width() - 1)),
                           static_cast<int>(std::min<int64_t>(bottom, Height() - 1))));
    FDirty = FDirty.united(box);
}

void TPlanImage::InvertPixel(int x, int y)
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
    auto* row = reinterpret_cast<uint32_t*>(FPicture.scanLine(y));
    row[x] ^= 0x00FFFFFFu;  // the colour channels; RGB32 keeps alpha at 0xFF
}

void TPlanImage::InvertRow(int y, int fromX, int toX)
{
    if (y < 0 || y >= Height()) return;
    const int from = std::max(fromX, 0), to = std::min(toX, Width() - 1);
    if (from > to) return;
    auto* row = reinterpret_cast<uint32_t*>(FPicture.scanLine(y));
    for (int x = from; x <= to; ++x) row[x] ^= 0x00FFFFFFu;
}

void TPlanImage::InvertColumn(int x, int fromY, int toY)
{
    if (x < 0 || x >= Width()) return;
    const int from = std::max(fromY, 0), to = std::min(toY, Height() - 1);
    for (int y = from; y <= to; ++y) InvertPixel(x, y);
}

void TPlanImage::InvertLine(int x0, int y0, int x1, int y1)
{
    // A line whose ends are one pixel has no length and covers nothing: a pair appended with its
    // view point on its control point must leave no dot, however its marks are toggled later.
    if (x0 == x1 && y0 == y1) return;
    MarkDirty(x0, y0, x1, y1, 0);
    const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    // Always walk from the end with the smaller major coordinate, so that both directions cover
    // the same pixels. Only the steps that can fall on the picture are visited.
    if (xMajor) {
        if (x0 > x1) std::swap(x0, x1), std::swap(y0, y1);
        const int from = std::max(x0, 0), to = std::min(x1, Width() - 1);
        for (int x = from; x <= to; ++x) {
            const int64_t y = MinorAt(x, x0, x1, y0, y1);
            if (y >= 0 && y < Height()) InvertPixel(x, static_cast<int>(y));
        }
    } else {
        if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
        const int from = std::max(y0, 0), to = std::min(y1, Height() - 1);
        for (int y = from; y <= to; ++y) {
            const int64_t x = MinorAt(y, y0, y1, x0, x1);
            if (x >= 0 && x < Width()) InvertPixel(static_cast<int>(x), y);
        }
    }
}

void TPlanImage::InvertFrame(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top) return;
    const int lastX = right - 1, lastY = bottom - 1;  // far edges excluded
    MarkDirty(left, top, lastX, lastY, 0);
    // Every outline pixel exactly once: a corner inverted twice would vanish.
    InvertRow(top, left, lastX);
    if (lastY != top) InvertRow(lastY, left, lastX);
    if (int64_t{lastY} - top >= 2) {  // wide, as a frame may span the whole int range
        InvertColumn(left, top + 1, lastY - 1);
        if (lastX != left) InvertColumn(lastX, top + 1, lastY - 1);
    }
}

void TPlanImage::SetPen(TRgb colour, int width)
{
    FPenC = colour;
    FPenW = width;
}

void TPlanImage::SetPenWidth(int width)
{
    FPenW = width;
}

namespace {
void PreparePainter(QPainter& painter, TRgb colour, int width)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(colour.Red, colour.Green, colour.Blue), width));
    painter.setBrush(Qt::NoBrush);
}
}  // namespace

void TPlanImage::DrawLine(int x0, int y0, int x1, int y1)
{
    if (FPicture.isNull()) return;
    {
        QPainter painter(&FPicture);
        PreparePainter(painter, FPenC, FPenW);
        painter.drawLine(x0, y0, x1, y1);
    }
    MarkDirty(x0, y0, x1, y1, std::max(FPenW, 1) + 1);
}

void TPlanImage::DrawEllipse(int x0, int y0, int x1, int y1)
{
    if (FPicture.isNull()) return;
    const int left = std::min(x0, x1), top = std::min(y0, y1);
    const int right = std::max(x0, x1), bottom = std::max(y0, y1);
    {
        QPainter painter(&FPicture);
        PreparePainter(painter, FPenC, FPenW);
        painter.drawEllipse(QRectF(left, top, double(right) - left, double(bottom) - top));
    }
    MarkDirty(left, top, right, bottom, std::max(FPenW, 1) + 1);
}
