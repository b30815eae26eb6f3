// The frames' PNG encoder: what Qt's reader decodes from its bytes is the image given, to the bit.
#include "host/player/png_encoder.h"

#include <QImage>
#include <gtest/gtest.h>
#include <random>

namespace {

TEST(PngEncoder, RoundTripsRgbAndSixteenBitGrey)
{
    std::mt19937 random(5);
    // The largest has noise enough for its compressed rows to fill several chunks.
    for (const QSize size : {QSize(1, 1), QSize(3, 2), QSize(97, 31), QSize(640, 4), QSize(1500, 600)}) {
        QImage colours(size, QImage::Format_RGB32);
        QImage depth(size, QImage::Format_Grayscale16);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                // Smooth runs with noise and the extremes, so the Sub filter's wrap-around is exercised.
                colours.setPixel(x, y, 0xff000000u | (random() & 0xffffffu));
                reinterpret_cast<uint16_t*>(depth.scanLine(y))[x] =
                    uint16_t((x * 7919 + y * 31) % 3 == 0 ? 65535 : random());
            }
        const QImage readColours = QImage::fromData(QByteArray::fromStdString(EncodePng(colours)), "PNG");
        ASSERT_FALSE(readColours.isNull()) << size.width() << "x" << size.height();
        EXPECT_EQ(readColours.convertToFormat(QImage::Format_RGB32), colours);
        const QImage readDepth = QImage::fromData(QByteArray::fromStdString(EncodePng(depth)), "PNG");
        ASSERT_EQ(readDepth.format(), QImage::Format_Grayscale16);
        EXPECT_EQ(readDepth, depth);
    }
}

TEST(PngEncoder, OtherFormatsAreRefused)
{
    EXPECT_ANY_THROW(EncodePng(QImage(4, 4, QImage::Format_ARGB32)));
}

}  // namespace
