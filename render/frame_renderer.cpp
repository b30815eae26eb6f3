#include "render/frame_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "grid/height_ramp.h"

namespace {

// Towards the sun: from the north-west (-X, -Z), 45 degrees above the horizon, as hill shading
// conventionally lights a map.
constexpr double SunX = -0.5, SunY = 0.70710678118654752, SunZ = -0.5;
constexpr double Ambient = 0.42;
constexpr double Direct = 0.58;

struct TColour {
    double Red, Green, Blue;
};

constexpr TColour Horizon{206, 218, 230};
constexpr TColour Zenith{86, 132, 200};

TColour Unpack(uint32_t argb)
{
    return {double((argb >> 16) & 0xff), double((argb >> 8) & 0xff), double(argb & 0xff)};
}

uint32_t Channel(double value)
{
    return uint32_t(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

uint32_t Pack(const TColour& c)
{
    return 0xff000000u | (Channel(c.Red) << 16) | (Channel(c.Green) << 8) | Channel(c.Blue);
}

TColour Mix(const TColour& a, const TColour& b, double t)
{
    return {a.Red + (b.Red - a.Red) * t, a.Green + (b.Green - a.Green) * t, a.Blue + (b.Blue - a.Blue) * t};
}

}  // namespace

TFrameRenderer::TFrameRenderer(const THeightField& field) : FField(field)
{
    const TGridView& view = field.View();
    const double low = std::clamp(std::nearbyint(view.MinElevation), -2147483648.0, 2147483646.0);
    const double high = std::clamp(std::nearbyint(view.MaxElevation), low + 1, 2147483647.0);
    // One entry per whole elevation; a range wider than the ramp's own table is sampled more coarsely.
    const double entries = std::min(high - low + 1, double(THeightRamp::MaxTableSize));
    FRampLow = low;
    FRampStep = (high - low) / (entries - 1);
    const THeightRamp ramp{int32_t(low), int32_t(high)};
    FRamp.resize(size_t(entries));
    for (size_t i = 0; i < FRamp.size(); ++i)
        FRamp[i] = ramp.Argb(int32_t(std::nearbyint(low + double(i) * FRampStep)));
    const double across = view.WorldMaxX - view.WorldMinX, down = view.WorldMaxZ - view.WorldMinZ;
    FHazeDistance = 1.5 * std::sqrt(across * across + down * down);
}

uint32_t TFrameRenderer::GroundColour(double elevation) const
{
    const double index = std::nearbyint((std::nearbyint(elevation) - FRampLow) / FRampStep);
    const double last = double(FRamp.size() - 1);
    return FRamp[size_t(std::clamp(std::isnan(index) ? 0.0 : index, 0.0, last))];
}

uint32_t TFrameRenderer::SkyColour(double directionY) const
{
    return Pack(Mix(Horizon, Zenith, std::sqrt(std::clamp(directionY, 0.0, 1.0))));
}

uint32_t TFrameRenderer::Shade(const TPinholeCamera& camera, int column, int row, uint16_t* depth) const
{
    const TVector3 direction = camera.RayThrough(column, row);
    const TGroundHit hit =
        FField.Cast(camera.Position(), direction, std::numeric_limits<double>::infinity(), camera.PixelSpread());
    if (!hit.Hit) {
        if (depth != nullptr) *depth = 0;
        return SkyColour(direction.Y);
    }
    if (depth != nullptr) *depth = uint16_t(std::min(std::nearbyint(hit.Distance), 65535.0));
    const double light =
        Ambient + Direct * std::max(0.0, hit.Normal.X * SunX + hit.Normal.Y * SunY + hit.Normal.Z * SunZ);
    const TColour ground = Unpack(GroundColour(hit.Elevation));
    const TColour lit{ground.Red * light, ground.Green * light, ground.Blue * light};
    const double haze = 1.0 - std::exp(-hit.Distance / FHazeDistance);
    return Pack(Mix(lit, Horizon, haze));
}

void TFrameRenderer::Render(const TPinholeCamera& camera, bool withDepth, TWorkerPool& pool, TFrameImage& image) const
{
    image.Width = camera.Width();
    image.Height = camera.Height();
    const size_t pixels = size_t(image.Width) * size_t(image.Height);
    image.Argb.resize(pixels);
    image.Depth.resize(withDepth ? pixels : 0);

    const TVector3& position = camera.Position();
    const std::optional<double> ground = FField.Ground().HeightAt(position.X, position.Z);
    if (ground && position.Y < *ground) {
        std::fill(image.Argb.begin(), image.Argb.end(), GroundColour(*ground));
        std::fill(image.Depth.begin(), image.Depth.end(), uint16_t(0));
        return;
    }
    pool.Run(image.Height, [&](int64_t row) {
        uint32_t* colours = image.Argb.data() + size_t(row) * size_t(image.Width);
        uint16_t* depths = withDepth ? image.Depth.data() + size_t(row) * size_t(image.Width) : nullptr;
        for (int column = 0; column < image.Width; ++column)
            colours[column] = Shade(camera, column, int(row), depths != nullptr ? depths + column : nullptr);
    });
}
