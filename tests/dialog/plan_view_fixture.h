// A path model drawing on a real plan image, over a ramp terrain whose cells match the plan-view
// pixels one to one: the elevation under pixel (x, z) is x + 100 z.
#pragma once

#include <QImage>

#include "support/model_harness.h"

// A picture whose neighbouring pixels differ, so that a misplaced figure shows.
inline QImage PatternMap(int width, int height)
{
    QImage map(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) map.setPixel(x, y, qRgb((x * 7) % 256, (y * 11) % 256, (x * y + 40) % 256));
    return map;
}

struct PlanViewFixture : ModelHarness<TPlanImage> {
    static constexpr int PlanW = 321;
    static constexpr int PlanH = 241;  // not square, so that a swapped axis shows

    QImage Map = PatternMap(PlanW, PlanH);
    TPlanImage& Image = Canvas;

    PlanViewFixture() : ModelHarness(TestTerrain::Ramp(PlanW, PlanH), PlanW, PlanH, PatternMap(PlanW, PlanH))
    {
        Model.FormCreate();
    }

    static double TerrainUnder(int x, int z) { return x + 100.0 * z; }
};

// Points by plan-view position (height 0).
inline TPathPoint At(float x, float z)
{
    return TPathPoint{x, 0.0f, z};
}
