// The natural palette on a mid-altitude terrain (245 to 1075 m, slopes under 35 degrees): meadow on
// the valley floor, forest on the slopes, thinner where they face the sun, open ground on the crest,
// rock where it is steep; and no snow on hills that low.
#include "render/ground_palette.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr double Degree = 3.14159265358979 / 180;

// A valley floor at 245 m to x = 300, a slope of 20 degrees rising east to a crest of 1075 m, and
// the ground falling from the crest again; 10 m cells.
struct TValleyTerrain {
    static constexpr int Width = 300, Depth = 20;
    std::vector<float> Heights;
    TGridView View;
    static double Profile(double x)
    {
        const double rise = std::tan(20 * Degree);
        if (x < 300) return 245;
        if (x < 2580) return 245 + (x - 300) * rise;
        return 1075 - (x - 2580) * rise;
    }
    TValleyTerrain()
    {
        for (int row = 0; row < Depth; ++row)
            for (int column = 0; column < Width; ++column) Heights.push_back(float(Profile(column * 10 + 5)));
        View = {Width, Depth, Heights.data(), 0, 3000, 0, 200, 245, 1075};
    }
};

// The unit normal of a slope of `degrees` facing the azimuth `facing` (0 north, 90 east, 180 south).
TVector3 Facing(double degrees, double facing)
{
    const double s = std::sin(degrees * Degree);
    return {s * std::sin(facing * Degree), std::cos(degrees * Degree), -s * std::cos(facing * Degree)};
}

double Brightness(const TColour& c)
{
    return (c.Red + c.Green + c.Blue) / 3;
}

double Saturation(const TColour& c)
{
    return std::max({c.Red, c.Green, c.Blue}) - std::min({c.Red, c.Green, c.Blue});
}

TEST(GroundPalette, NaturalColoursFollowTheLandOfAMidAltitudeTerrain)
{
    const TValleyTerrain terrain;
    const TGroundPalette palette(terrain.View, TGroundColours::Natural);
    const auto at = [&](double x, const TVector3& normal) {
        return palette.At(TValleyTerrain::Profile(x), normal, x, 100);
    };
    const TColour floor = at(150, {0, 1, 0});
    const TColour forest = at(1400, Facing(20, 270));
    const TColour sunny = at(1400, Facing(20, 180));
    const TColour shady = at(1400, Facing(20, 0));
    const TColour crest = at(2580, {0, 1, 0});
    const TColour steep = at(1400, Facing(34, 270));

    EXPECT_GT(floor.Green, floor.Red + 15) << "meadow on the valley floor";
    EXPECT_GT(forest.Green, forest.Red + 15) << "forest on the slope";
    EXPECT_GT(Brightness(floor), Brightness(forest) + 25) << "meadow is lighter than forest";
    EXPECT_GT(Brightness(sunny), Brightness(shady) + 10) << "slopes facing the sun are more open";
    EXPECT_GE(crest.Red, crest.Green - 5) << "open, brown ground on the crest";
    EXPECT_GT(Brightness(crest), Brightness(forest) + 40);
    EXPECT_LT(Saturation(steep), Saturation(forest) * 0.6) << "rock where it is steep";
    // Nothing as white as snow on hills of a thousand metres.
    for (double x = 5; x < 3000; x += 10) EXPECT_LT(Brightness(at(x, {0, 1, 0})), 200) << "at x " << x;
    // The hollow at the foot of the slope is greener than open meadow.
    EXPECT_GT(palette.Convexity(245, 305, 100), -1);
    EXPECT_LT(palette.Convexity(245, 305, 100), 0) << "a hollow";
    EXPECT_GT(palette.Convexity(1075, 2585, 100), 0) << "a crest";
}

}  // namespace
