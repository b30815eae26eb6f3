// The map's scaling: the same picture as the toolkit's smooth scaling of the bitmap, pixel for pixel,
// whichever way each axis goes (smaller, larger, unchanged) and on whichever number of threads.
#include "terrain/area_scale.h"

#include <QImage>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

// A bitmap of the given size whose channels vary independently from pixel to pixel.
QImage NoisyBitmap(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    uint32_t state = 2463534242u ^ static_cast<uint32_t>(width * 31 + height);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            line[x] = 0xff000000u | (state & 0xffffffu);
        }
    }
    return image;
}

// The first pixel where two pictures differ, as text, or empty when they are the same.
std::string FirstDifference(const QImage& got, const QImage& want)
{
    if (got.size() != want.size())
        return "size " + std::to_string(got.width()) + "x" + std::to_string(got.height()) + " instead of " +
               std::to_string(want.width()) + "x" + std::to_string(want.height());
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel (%d, %d) is #%08x instead of #%08x", x, y, got.pixel(x, y),
                              want.pixel(x, y));
                return text;
            }
    return {};
}

TEST(AreaScale, EveryPixelIsTheToolkitsSmoothScaling)
{
    struct Case {
        int SourceWidth, SourceHeight, Width, Height;
    };
    const Case cases[] = {
        // smaller both ways: the demo terrain, a large grid (several threads), odd proportions
        {513, 385, 321, 241},
        {2901, 2900, 150, 150},
        {4097, 1000, 321, 78},
        {1000, 3, 321, 1},
        {16384, 8, 321, 1},
        {322, 161, 321, 160},
        {7, 5, 3, 2},
        // larger both ways: small grids, a single cell
        {7, 5, 321, 229},
        {1, 1, 321, 321},
        {2, 2, 321, 321},
        {300, 290, 321, 310},
        // one way smaller, the other larger or the same
        {16384, 1, 321, 1},
        {1, 16384, 1, 321},
        {1000, 300, 500, 350},
        {300, 1000, 350, 500},
        {640, 20, 321, 20},
        // unchanged
        {321, 150, 321, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.SourceWidth << "x" << c.SourceHeight << " to " << c.Width << "x"
                                        << c.Height);
        const QImage bitmap = NoisyBitmap(c.SourceWidth, c.SourceHeight);
        const QImage want = bitmap.scaled(c.Width, c.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
        const QImage got = AreaScaled(bitmap, c.Width, c.Height);
        EXPECT_EQ(got.format(), QImage::Format_RGB32);
        EXPECT_EQ(FirstDifference(got, want), "");
    }
}

TEST(AreaScale, SizesDrawnAtRandomGiveTheToolkitsPictureToo)
{
    uint32_t state = 12345;
    const auto next = [&state](int limit) {
        state = state * 1103515245u + 12345u;
        return 1 + static_cast<int>((state >> 8) % static_cast<uint32_t>(limit));
    };
    for (int i = 0; i < 300; ++i) {
        const int sourceWidth = next(700), sourceHeight = next(700), width = next(400), height = next(400);
        SCOPED_TRACE(testing::Message() << sourceWidth << "x" << sourceHeight << " to " << width << "x" << height);
        const QImage bitmap = NoisyBitmap(sourceWidth, sourceHeight);
        const QImage want = bitmap.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(FirstDifference(AreaScaled(bitmap, width, height), want), "");
    }
}

TEST(AreaScale, AnEmptyBitmapOrSizeGivesNoPicture)
{
    EXPECT_TRUE(AreaScaled(QImage(), 10, 10).isNull());
    const QImage bitmap = NoisyBitmap(4, 4);
    EXPECT_TRUE(AreaScaled(bitmap, 0, 10).isNull());
    EXPECT_TRUE(AreaScaled(bitmap, 10, -1).isNull());
}

}  // namespace
