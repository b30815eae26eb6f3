/*
 * Builds one picture from shrunken frames in two steps. Adding a frame finds its tile, averages
 * the frame down and draws it; labelling later writes the numbers over the tiles. FNumbers carries
 * each frame number from the first step to the second, and FDrawing guards both it and the image.
 * Tiles are found by binary search, so the layout's frame list must be in ascending order.
 */
#include "host/player/contact_sheet.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "host/kit/host_error.h"
#include "host/player/frame_files.h"

namespace {

// Where the source pixels of each of `count` target pixels begin, over a side of `size`; and, last,
// the side's end. Each target pixel covers at least one source pixel.
std::vector<int> Spans(int size, int count)
{
    std::vector<int> starts(size_t(count) + 1);
    // Ten source pixels over four targets begin at 0, 2, 5 and 7 and end at 10. The product is
    // taken in 64 bits, as it can pass an int's range.
    for (int i = 0; i <= count; ++i) starts[size_t(i)] = int(int64_t(i) * size / count);
    return starts;
}

int SpanEnd(const std::vector<int>& starts, int i)
{
    // When an image grows, neighbouring starts can be equal: 2 pixels over 4 give 0, 0, 1, 1, 2.
    // The minimum of one pixel keeps the count that the mean divides by above zero.
    return std::max(starts[size_t(i) + 1], starts[size_t(i)] + 1);
}

// The frame numbers' font: the painter's, sized to the tiles.
QFont LabelFont(QFont font, const TSheetLayout& layout)
{
    // A seventh of the tile's height, kept from 9 to 14 pixels: a tile of 84 gets 12, one of 50
    // gets 9.
    font.setPixelSize(std::clamp(layout.TileHeight / 7, 9, 14));
    return font;
}

}  // namespace

QImage AveragedImage(const QImage& frame, int width, int height)
{
    QImage result(width, height, QImage::Format_RGB32);
    if (result.isNull()) return result;
    const std::vector<int> columns = Spans(frame.width(), width), rows = Spans(frame.height(), height);
    // Red, green and blue sums for one target row, cleared before each row.
    std::vector<uint64_t> sums(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        const int top = rows[size_t(y)], bottom = SpanEnd(rows, y);
        for (int row = top; row < bottom; ++row) {
            const auto* pixels = reinterpret_cast<const uint32_t*>(frame.constScanLine(row));
            for (int x = 0; x < width; ++x)
                for (int column = columns[size_t(x)]; column < SpanEnd(columns, x); ++column) {
                    sums[size_t(x) * 3] += (pixels[column] >> 16) & 0xff;
                    sums[size_t(x) * 3 + 1] += (pixels[column] >> 8) & 0xff;
                    sums[size_t(x) * 3 + 2] += pixels[column] & 0xff;
                }
        }
        auto* out = reinterpret_cast<uint32_t*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint64_t count = uint64_t(SpanEnd(columns, x) - columns[size_t(x)]) * uint64_t(bottom - top);
            const auto mean = [&](int channel) {
                // Half the count is added so that the division rounds to nearest: a sum of 7 over
                // 4 pixels gives 9 / 4 = 2, not 1.
                return uint32_t((sums[size_t(x) * 3 + channel] + count / 2) / count);
            };
            out[x] = 0xff000000u | mean(0) << 16 | mean(1) << 8 | mean(2);
        }
    }
    return result;
}

// The image and the numbers take their sizes from FLayout, so FLayout must stay declared before
// them in the class.
TContactSheet::TContactSheet(int frameCount, int frameWidth, int frameHeight)
    : FLayout(LayOutSheet(frameCount, frameWidth, frameHeight)),
      FImage(FLayout.SheetWidth(), FLayout.SheetHeight(), QImage::Format_RGB32), FNumbers(FLayout.Frames.size(), -1)
{
    if (FImage.isNull())
        throw THostError(NoMemoryFor("the contact sheet", FLayout.SheetWidth(), FLayout.SheetHeight(), 4));
    FImage.fill(QColor(40, 40, 40));
}

void LoadLabelFont(const TSheetLayout& layout)
{
    QImage scratch(160, 40, QImage::Format_RGB32);
    if (scratch.isNull()) return;  // no memory even for this: the plan will say so
    QPainter painter(&scratch);
    painter.setFont(LabelFont(painter.font(), layout));
    painter.setPen(Qt::white);
    painter.drawText(scratch.rect(), Qt::AlignCenter, QStringLiteral("0123456789"));
}

bool TContactSheet::Shows(int position) const
{
    return std::binary_search(FLayout.Frames.begin(), FLayout.Frames.end(), position);
}

void TContactSheet::Add(int position, int frameNumber, const QImage& frame)
{
    const auto found = std::lower_bound(FLayout.Frames.begin(), FLayout.Frames.end(), position);
    // lower_bound gives the first entry not below `position`, which may be a later frame, so
    // equality is checked too.
    if (found == FLayout.Frames.end() || *found != position) return;
    const int tile = int(found - FLayout.Frames.begin());
    // Averaged before the lock is taken, so that threads wait for each other only while they draw.
    const QImage thumbnail = AveragedImage(frame, FLayout.PictureWidth, FLayout.PictureHeight);
    if (thumbnail.isNull())
        throw THostError(
            NoMemoryFor("a thumbnail of the contact sheet", FLayout.PictureWidth, FLayout.PictureHeight, 4));
    const std::lock_guard drawing(FDrawing);
    QPainter painter(&FImage);
    painter.drawImage(QPoint(FLayout.PictureLeft(tile), FLayout.PictureTop(tile)), thumbnail);
    FNumbers[size_t(tile)] = frameNumber;
}

const QImage& TContactSheet::Labelled()
{
    const std::lock_guard drawing(FDrawing);
    for (size_t tile = 0; tile < FNumbers.size(); ++tile) {
        if (FNumbers[tile] < 0) continue;
        const QRect box(FLayout.TileLeft(int(tile)), FLayout.TileTop(int(tile)), FLayout.TileWidth, FLayout.TileHeight);
        QPainter painter(&FImage);
        painter.setFont(LabelFont(painter.font(), FLayout));
        const QString label = QString::number(FNumbers[tile]);
        // Only the width and height are used, with a margin of 3 pixels at the sides and 1 above
        // and below.
        const QRect text = painter.fontMetrics().boundingRect(label).adjusted(-3, -1, 3, 1);
        const QRect plate(box.left() + 2, box.top() + 2, text.width(), text.height());
        painter.fillRect(plate, QColor(0, 0, 0, 160));
        painter.setPen(Qt::white);
        painter.drawText(plate, Qt::AlignCenter, label);
        // Marks the label as drawn: a second call would otherwise lay the translucent plate over
        // the tile again and darken it.
        FNumbers[tile] = -1;
    }
    return FImage;
}
