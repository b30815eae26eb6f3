#include "host/player/contact_sheet.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

TContactSheet::TContactSheet(int frameCount, int frameWidth, int frameHeight)
    : FLayout(LayOutSheet(frameCount, frameWidth, frameHeight)),
      FImage(FLayout.SheetWidth(), FLayout.SheetHeight(), QImage::Format_RGB32)
{
    FImage.fill(QColor(40, 40, 40));
}

bool TContactSheet::Shows(int position) const
{
    return std::binary_search(FLayout.Frames.begin(), FLayout.Frames.end(), position);
}

void TContactSheet::Add(int position, int frameNumber, const QImage& frame)
{
    const auto found = std::lower_bound(FLayout.Frames.begin(), FLayout.Frames.end(), position);
    if (found == FLayout.Frames.end() || *found != position) return;
    const int tile = int(found - FLayout.Frames.begin());
    const QRect box(FLayout.TileLeft(tile), FLayout.TileTop(tile), FLayout.TileWidth, FLayout.TileHeight);
    QPainter painter(&FImage);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, frame.scaled(box.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QFont font = painter.font();
    font.setPixelSize(std::clamp(FLayout.TileHeight / 7, 9, 14));
    painter.setFont(font);
    const QString label = QString::number(frameNumber);
    const QRect text = painter.fontMetrics().boundingRect(label).adjusted(-3, -1, 3, 1);
    const QRect plate(box.left() + 2, box.top() + 2, text.width(), text.height());
    painter.fillRect(plate, QColor(0, 0, 0, 160));
    painter.setPen(Qt::white);
    painter.drawText(plate, Qt::AlignCenter, label);
}
