// The plan image: invert-mode figures pixel by pixel, copy-mode curves, restoring and dirty areas.
#include "dialog/plan_image.h"

#include <QImage>
#include <climits>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {
using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

// A map whose pixels are all different from each other and from their complements' neighbours.
QImage PatternMap(int width, int height)
{
    QImage map(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) map.setPixel(x, y, qRgb((x * 7) % 256, (y * 11) % 256, (x * y + 40) % 256));
    return map;
}

// The pixels where the two pictures differ.
PixelSet Changed(const QImage& before, const QImage& after)
{
    // Both pictures must have the same size, since only the first one's bounds are used. A colour
    // never equals its own complement, so a pixel inverted once is always found, while one
    // inverted twice counts as unchanged.
    PixelSet changed;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) changed.insert({x, y});
    return changed;
}

// Every changed pixel holds the complement of the map's colour.
bool AllInverted(const QImage& map, const QImage& after)
{
    // The mask drops the alpha byte, which the complement flips as well but which is not part of
    // the colour being checked.
    for (const Pixel& p : Changed(map, after))
        if ((after.pixel(p.first, p.second) & 0xFFFFFFu) != (~map.pixel(p.first, p.second) & 0xFFFFFFu)) return false;
    return true;
}

// Each call draws on a new image, so the result holds the pixels of this one line and nothing left
// over from an earlier one.
PixelSet LinePixels(const QImage& map, int x0, int y0, int x1, int y1)
{
    TPlanImage image;
    image.SetMap(map);
    image.InvertLine(x0, y0, x1, y1);
    EXPECT_TRUE(AllInverted(map, image.Image()));
    return Changed(map, image.Image());
}
}  // namespace

TEST(PlanImage, LinesCoverTheNearestPixelOfEveryStepFromEitherEnd)
{
    struct Case {
        int X0, Y0, X1, Y1;
        PixelSet Expected;  // worked out by hand on an 8 x 8 picture; halves go to the higher row/column
    };
    // For (0,0)-(4,2) the exact row at column 1 is 0.5 and at column 3 is 1.5, which give rows 1
    // and 2. Clipping must not shift the slope: (-4,-4)-(4,4) still passes through (0,0). In the
    // last case the distance between the ends does not fit an int, so differences need a wider
    // type.
    const std::vector<Case> cases = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {0, 2, 4, 0, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}}},
        {1, 0, 2, 5, {{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}}},
        {2, 1, 6, 1, {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
        {3, 3, 3, 3, {}},  // no length: nothing, so that a figure drawn twice restores the picture
        {-2, 5, -2, 5, {}},
        {5, 2, 5, 4, {{5, 2}, {5, 3}, {5, 4}}},
        // clipped at the edges, and with ends at the size itself or far beyond
        {-3, 1, 3, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {5, 7, 12, 7, {{5, 7}, {6, 7}, {7, 7}}},
        {-4, -4, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {8, 0, 8, 7, {}},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
    };
    const QImage map = PatternMap(8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.X0 << "," << c.Y0 << ")-(" << c.X1 << "," << c.Y1 << ")");
        EXPECT_EQ(LinePixels(map, c.X0, c.Y0, c.X1, c.Y1), c.Expected);
        // The swapped ends must give the same set. A rounding rule that depended on the drawing
        // direction would fail at the halves, and a line drawn back over itself would then leave
        // stray pixels.
        EXPECT_EQ(LinePixels(map, c.X1, c.Y1, c.X0, c.Y0), c.Expected);
    }
}

TEST(PlanImage, RandomLinesAreDirectionFreeConnectedAndUndoThemselves)
{
    const QImage map = PatternMap(40, 30);
    // The fixed seed repeats the same lines on every run with the same library. Coordinates from
    // -15 to 55 reach beyond all four sides of the 40 x 30 picture, so clipped and wholly outside
    // lines occur as well.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-15, 55);
    for (int n = 0; n < 400; ++n) {
        const int x0 = coordinate(random), y0 = coordinate(random), x1 = coordinate(random), y1 = coordinate(random);
        SCOPED_TRACE(testing::Message() << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ")");
        const PixelSet forward = LinePixels(map, x0, y0, x1, y1);
        EXPECT_EQ(forward, LinePixels(map, x1, y1, x0, y0));

        // The pixel count and the end points can be predicted this simply only for a line that is
        // not clipped.
        const bool inside = x0 >= 0 && x0 < 40 && x1 >= 0 && x1 < 40 && y0 >= 0 && y0 < 30 && y1 >= 0 && y1 < 30;
        if (inside) {
            // One pixel per step along the longer axis, both ends included, each next to the last;
            // nothing for a line without length.
            const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
            EXPECT_EQ(static_cast<int>(forward.size()), steps == 0 ? 0 : steps + 1);
            if (steps > 0) {
                EXPECT_TRUE(forward.count({x0, y0}) && forward.count({x1, y1}));
            }
            const bool xMajor = std::abs(x1 - x0) >= std::abs(y1 - y0);
            // The set is sorted by column first, which already is the drawing order for a line
            // with one pixel per column. A steeper line has one pixel per row and is sorted by row
            // instead, so that neighbours in the list are neighbours on the line.
            std::vector<Pixel> ordered(forward.begin(), forward.end());
            if (!xMajor)
                std::sort(ordered.begin(), ordered.end(), [](Pixel a, Pixel b) { return a.second < b.second; });
            for (size_t k = 1; k < ordered.size(); ++k) {
                EXPECT_LE(std::abs(ordered[k].first - ordered[k - 1].first), 1);
                EXPECT_LE(std::abs(ordered[k].second - ordered[k - 1].second), 1);
            }
        }

        TPlanImage image;
        image.SetMap(map);
        image.InvertLine(x0, y0, x1, y1);
        image.InvertLine(x1, y1, x0, y0);
        EXPECT_EQ(image.Image(), map);
    }
}

// Right and Bottom are exclusive. The box 2,3,6,6 covers 4 x 3 pixels, of which the 2 x 1 inside
// stay, so 10 change. Each outline pixel must be inverted exactly once: a corner, or the only
// column of a narrow box, would go back to the map's colour if two sides both inverted it.
TEST(PlanImage, FramesInvertTheirOutlineOnceWithoutTheFarEdges)
{
    struct Case {
        int Left, Top, Right, Bottom;
    };
    const std::vector<Case> cases = {
        {2, 3, 6, 6},    // columns 2..5, rows 3..5
        {2, 2, 3, 6},    // one column wide
        {2, 2, 6, 3},    // one row high
        {4, 4, 5, 5},    // a single pixel
        {2, 2, 2, 6},    // empty
        {-3, -3, 3, 3},  // clipped at the top left
        {5, 5, 9, 9},    // clipped at the bottom right, far edges at the size and beyond
        {-6, 1, 14, 7},  // wider than the picture
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    };
    const QImage map = PatternMap(8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Left << "," << c.Top << "," << c.Right << "," << c.Bottom);
        PixelSet expected;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inBox = x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom;
                // An edge counts only where it really lies in the picture: clipping the box
                // -3,-3,3,3 leaves column 2 and row 2, not a new edge at 0. The long long constant
                // keeps the subtraction from overflowing at the limits of int.
                const bool edge = x == c.Left || x == c.Right - 1LL || y == c.Top || y == c.Bottom - 1LL;
                if (inBox && edge) expected.insert({x, y});
            }
        TPlanImage image;
        image.SetMap(map);
        image.InvertFrame(c.Left, c.Top, c.Right, c.Bottom);
        EXPECT_EQ(Changed(map, image.Image()), expected);
        EXPECT_TRUE(AllInverted(map, image.Image()));
        image.InvertFrame(c.Left, c.Top, c.Right, c.Bottom);
        EXPECT_EQ(image.Image(), map);
    }
}

TEST(PlanImage, CopyModeDrawsInThePenColourWithoutBlending)
{
    const QImage map(QImage(60, 60, QImage::Format_RGB32));
    QImage grey = map;
    // QImage leaves the pixels of a new picture uninitialised, so the fill is what gives the test
    // a known background.
    grey.fill(qRgb(90, 90, 90));
    TPlanImage image;
    image.SetMap(grey);
    image.SetPen({128, 0, 128}, 2);
    EXPECT_EQ(image.PenWidth(), 2);
    EXPECT_EQ(image.PenColour(), (TRgb{128, 0, 128}));
    image.DrawLine(10, 20, 50, 20);
    image.SetPen({255, 255, 0}, 2);
    image.DrawEllipse(10, 10, 50, 50);
    // Changing the width alone must leave the colour of the last SetPen in place.
    image.SetPenWidth(1);
    EXPECT_EQ(image.PenWidth(), 1);
    EXPECT_EQ(image.PenColour(), (TRgb{255, 255, 0}));

    const QImage& drawn = image.Image();
    EXPECT_EQ(drawn.format(), QImage::Format_RGB32);
    EXPECT_EQ(drawn.pixel(30, 20), qRgb(128, 0, 128));
    EXPECT_EQ(drawn.pixel(30, 30), qRgb(90, 90, 90));  // inside the circle
    EXPECT_EQ(drawn.pixel(5, 5), qRgb(90, 90, 90));
    // The circle's box puts its top at (30, 10) and its left side at (10, 30). Five pixels are
    // searched around each, because a pen two pixels wide may fall on either side of the exact
    // outline.
    bool circleTop = false, circleLeft = false;
    for (int k = 8; k <= 12; ++k) {
        circleTop |= drawn.pixel(30, k) == qRgb(255, 255, 0);
        circleLeft |= drawn.pixel(k, 30) == qRgb(255, 255, 0);
    }
    EXPECT_TRUE(circleTop && circleLeft);
    // Smoothed edges would mix the pen colour with the grey or with the other figure, so any
    // fourth colour in the picture gives blending away.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const QRgb c = drawn.pixel(x, y);
            ASSERT_TRUE(c == qRgb(90, 90, 90) || c == qRgb(128, 0, 128) || c == qRgb(255, 255, 0))
                << "blended pixel at " << x << "," << y;
        }
}

TEST(PlanImage, RestoringBringsBackTheBareMap)
{
    QImage argb = PatternMap(30, 20).convertToFormat(QImage::Format_ARGB32);
    TPlanImage image;
    image.SetMap(argb);
    EXPECT_EQ(image.Image().format(), QImage::Format_RGB32);
    EXPECT_EQ(image.Image().size(), QSize(30, 20));
    // The reference is taken from the image after SetMap has converted the ARGB picture to RGB32,
    // so the later comparisons are between pictures of one format.
    const QImage bare = image.Image().copy();

    image.InvertLine(0, 0, 29, 19);
    image.InvertFrame(3, 3, 15, 15);
    image.SetPen({255, 0, 255}, 2);
    image.DrawLine(0, 19, 29, 0);
    // Makes sure the figures left a mark; otherwise the check after RestoreMap would pass without
    // restoring anything.
    EXPECT_NE(image.Image(), bare);
    image.RestoreMap();
    EXPECT_EQ(image.Image(), bare);
}

// Taking the area also clears it, which is why a second call in a row is empty. SetMap marks the
// whole picture. Rectangles built from two QPoints include both corners.
TEST(PlanImage, DirtyRectCoversEveryChangeSinceItWasTaken)
{
    TPlanImage image;
    image.SetMap(PatternMap(40, 40));
    EXPECT_EQ(image.TakeDirtyRect(), QRect(0, 0, 40, 40));
    EXPECT_TRUE(image.TakeDirtyRect().isEmpty());

    image.InvertLine(10, 4, 3, 2);
    EXPECT_EQ(image.TakeDirtyRect(), QRect(QPoint(3, 2), QPoint(10, 4)));
    image.InvertFrame(2, 3, 6, 6);
    image.InvertLine(38, 30, 45, 33);  // partly beyond the right edge
    // The area is the box around the ends, clipped to the picture, and not the exact pixels. The
    // line to (45, 33) leaves the picture at column 39 while still in row 30, yet rows down to 33
    // are reported. Its union with the frame's columns 2 to 5 and rows 3 to 5 gives the expected
    // rectangle.
    EXPECT_EQ(image.TakeDirtyRect(), QRect(QPoint(2, 3), QPoint(39, 33)));
    image.InvertLine(-20, -5, -3, -1);  // wholly outside
    EXPECT_TRUE(image.TakeDirtyRect().isEmpty());

    const QImage before = image.Image().copy();
    image.SetPen({128, 0, 128}, 2);
    image.DrawLine(5, 30, 25, 36);
    image.DrawEllipse(20, 5, 30, 15);
    const QRect dirty = image.TakeDirtyRect();
    const PixelSet changed = Changed(before, image.Image());
    ASSERT_FALSE(changed.empty());
    // Only containment is asked for here, since a wide pen covers pixels beside the coordinates
    // and the reported area may be larger than what changed.
    for (const Pixel& p : changed) EXPECT_TRUE(dirty.contains(p.first, p.second)) << p.first << "," << p.second;
}
