#include "render/frame_renderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "render/drape_texture.h"
#include "render/sun.h"

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// The sun's share of the light on ground facing it, and the sky's: the sky lights every slope that
// faces up, a little more on the sun's side, so shadowed ground keeps its relief.
constexpr double Direct = 0.75;
constexpr double SkyLight = 0.28;
constexpr double SkyTowardsSun = 0.05;

constexpr TColour Horizon{206, 218, 230};
constexpr TColour Zenith{86, 132, 200};
constexpr TColour DeepWater{28, 62, 82};

double Dot(const TVector3& a, const TVector3& b)
{
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

TVector3 Along(const TVector3& origin, const TVector3& direction, double distance)
{
    return {origin.X + direction.X * distance, origin.Y + direction.Y * distance, origin.Z + direction.Z * distance};
}

// The sky's blend from the horizon (0) to the zenith (1): steep near the horizon like the square root
// of the height, but without its corner there, so that no edge shows where the sky meets the haze.
double SkyBlend(double directionY)
{
    constexpr double Soft = 0.04;
    const double y = std::clamp(directionY, 0.0, 1.0);
    const double rounded = std::sqrt(y * y + Soft * Soft) - Soft;
    return std::pow(rounded / (std::sqrt(1 + Soft * Soft) - Soft), 0.6);
}

}  // namespace

TFrameRenderer::TFrameRenderer(const THeightField& field, const TRenderSettings& settings)
    : FField(field), FSettings(settings), FPalette(field.View(), settings.Colours),
      FPattern(SamplePattern(std::clamp(settings.Samples, 1, TRenderSettings::MaxSamples))),
      FSun(SunDirection(settings.SunAzimuth, settings.SunAltitude)),
      // A sun at the zenith casts no shadow: without shadows, the map stays empty.
      FShadows(field.Ground(), settings.Shadows ? FSun : TVector3{0, 1, 0})
{
    const TGridView& view = field.View();
    const double across = view.WorldMaxX - view.WorldMinX, down = view.WorldMaxZ - view.WorldMinZ;
    FHazeDistance = settings.Haze > 0 ? 1.5 * std::sqrt(across * across + down * down) / settings.Haze : Infinity;
    FShadowLift = 0.02 * std::min(std::abs(across / view.Width), std::abs(down / view.Depth));
}

uint32_t TFrameRenderer::GroundColour(double elevation) const
{
    if (FSettings.Colours == TGroundColours::Ramp) return FPalette.RampColour(elevation);
    return Pack(FPalette.At(elevation, {0, 1, 0}));
}

TColour TFrameRenderer::Sky(double directionY) const
{
    return Mix(Horizon, Zenith, SkyBlend(directionY));
}

uint32_t TFrameRenderer::SkyColour(double directionY) const
{
    return Pack(Sky(directionY));
}

TColour TFrameRenderer::Hazed(const TColour& colour, double distance) const
{
    if (FHazeDistance == Infinity) return colour;
    return Mix(colour, Horizon, 1.0 - std::exp(-distance / FHazeDistance));
}

TColour TFrameRenderer::LitGround(const TGroundHit& hit, const TVector3& point, double footprint) const
{
    const TVector3& normal = hit.SmoothNormal;
    TColour albedo = FPalette.At(hit.Elevation, normal);
    if (FSettings.Drape != nullptr) {
        TColour draped;
        const double cover = FSettings.Drape->Sample(point.X, point.Z, footprint, draped);
        if (cover > 0) albedo = Mix(albedo, draped, cover);
    }
    const double facing = Dot(normal, FSun);
    double sun = std::max(0.0, facing);
    // Just above the surface the ray saw, by more where it saw a coarse block's surface.
    if (sun > 0 && FShadows.Shadowed(point.X, point.Y, point.Z, FShadowLift + 0.5 * footprint)) sun = 0;
    const double sky = SkyLight * (0.6 + 0.4 * normal.Y) + SkyTowardsSun * (1 + facing);
    return Scaled(albedo, sky + Direct * sun);
}

TColour TFrameRenderer::WaterSurface(const TVector3& direction, const TVector3& point, double footprint) const
{
    // Schlick's approximation of the Fresnel term of water: little reflection looking down, the sky
    // near the horizon at grazing angles.
    const double cosine = std::clamp(-direction.Y, 0.0, 1.0);
    const double fresnel = 0.02 + 0.98 * std::pow(1 - cosine, 5);
    const bool lit = !FShadows.Shadowed(point.X, point.Y, point.Z, FShadowLift + 0.5 * footprint);
    const double light = SkyLight + SkyTowardsSun + (lit ? Direct * std::max(0.0, FSun.Y) : 0.0);
    return Mix(Scaled(DeepWater, light), Sky(-direction.Y), fresnel);
}

TColour TFrameRenderer::Trace(const TPinholeCamera& camera, const TVector3& direction, double& distance,
                              double from) const
{
    const TVector3& origin = camera.Position();
    const double spread = camera.PixelSpread();
    const TGroundHit hit = FField.Cast(origin, direction, Infinity, spread, from);
    if (FSettings.Water && origin.Y > FSettings.WaterLevel && direction.Y < 0) {
        const double toWater = (FSettings.WaterLevel - origin.Y) / direction.Y;
        const TVector3 point = Along(origin, direction, toWater);
        const TGridView& view = FField.View();
        const bool overGrid = point.X >= std::min(view.WorldMinX, view.WorldMaxX) &&
                              point.X <= std::max(view.WorldMinX, view.WorldMaxX) &&
                              point.Z >= std::min(view.WorldMinZ, view.WorldMaxZ) &&
                              point.Z <= std::max(view.WorldMinZ, view.WorldMaxZ);
        if (overGrid && (!hit.Hit || toWater < hit.Distance)) {
            distance = toWater;
            return Hazed(WaterSurface(direction, point, toWater * spread), toWater);
        }
    }
    if (!hit.Hit) {
        distance = -1;
        return Sky(direction.Y);
    }
    distance = hit.Distance;
    const double footprint = hit.Distance * spread;
    return Hazed(LitGround(hit, Along(origin, direction, hit.Distance), footprint), hit.Distance);
}

TColour TFrameRenderer::Supersampled(const TPinholeCamera& camera, int column, int row, double& nearest,
                                     double from) const
{
    TColour sum;
    nearest = Infinity;
    for (const TSampleOffset& offset : FPattern) {
        double distance = -1;
        sum = Sum(sum, Trace(camera, camera.RayThrough(column + offset.X, row + offset.Y), distance, from));
        if (distance >= 0) nearest = std::min(nearest, distance);
    }
    if (nearest == Infinity) nearest = -1;
    return Scaled(sum, 1.0 / double(FPattern.size()));
}

namespace {

uint16_t DepthValue(double distance, uint16_t sky)
{
    return distance < 0 ? sky : uint16_t(std::min(std::nearbyint(distance), 65535.0));
}

bool Differs(const TColour& a, const TColour& b, double levels)
{
    return std::abs(a.Red - b.Red) > levels || std::abs(a.Green - b.Green) > levels ||
           std::abs(a.Blue - b.Blue) > levels;
}

}  // namespace

double TFrameRenderer::TileClearance(const TPinholeCamera& camera, int tileColumn, int tileRow) const
{
    // The cone round the rays through the tile's corners holds every ray through the tile.
    const double left = double(tileColumn) * TileSide, right = std::min(left + TileSide, double(camera.Width()));
    const double top = double(tileRow) * TileSide, bottom = std::min(top + TileSide, double(camera.Height()));
    const TVector3 corners[4] = {camera.RayThrough(left, top), camera.RayThrough(right, top),
                                 camera.RayThrough(left, bottom), camera.RayThrough(right, bottom)};
    return FField.ConeClearance(camera.Position(), corners, camera.PixelSpread());
}

uint32_t TFrameRenderer::Shade(const TPinholeCamera& camera, int column, int row, uint16_t* depth, double from) const
{
    double nearest = -1;
    const TColour colour = Supersampled(camera, column, row, nearest, from);
    if (depth != nullptr) *depth = DepthValue(nearest, FSettings.SkyDepth);
    return PackDithered(colour, column, row);
}

void TFrameRenderer::Render(const TPinholeCamera& camera, bool withDepth, TWorkerPool& pool, TFrameImage& image) const
{
    image.Width = camera.Width();
    image.Height = camera.Height();
    const size_t pixels = size_t(image.Width) * size_t(image.Height);
    image.Argb.resize(pixels);
    image.Depth.resize(withDepth ? pixels : 0);
    image.FullySampled.assign(FPattern.size() > 1 ? pixels : 0, 0);

    const TVector3& position = camera.Position();
    const std::optional<double> ground = FField.Ground().HeightAt(position.X, position.Z);
    if (ground && position.Y < *ground) {
        std::fill(image.Argb.begin(), image.Argb.end(), GroundColour(*ground));
        std::fill(image.Depth.begin(), image.Depth.end(), uint16_t(0));
        return;
    }
    const int width = image.Width, height = image.Height;
    // The first pass goes by rows of tiles: each row's clearances, then the pixels of its rows.
    const int tilesAcross = (width + TileSide - 1) / TileSide, tilesDown = (height + TileSide - 1) / TileSide;
    std::vector<double> clearance(size_t(tilesAcross) * size_t(tilesDown));
    const auto from = [&](int column, int64_t row) {
        return clearance[size_t(row / TileSide) * size_t(tilesAcross) + size_t(column / TileSide)];
    };
    const auto byTileRows = [&](const std::function<void(int64_t row)>& pixelRow) {
        pool.Run(tilesDown, [&](int64_t tileRow) {
            for (int tile = 0; tile < tilesAcross; ++tile)
                clearance[size_t(tileRow) * size_t(tilesAcross) + size_t(tile)] =
                    TileClearance(camera, tile, int(tileRow));
            for (int64_t row = tileRow * TileSide; row < std::min<int64_t>((tileRow + 1) * TileSide, height); ++row)
                pixelRow(row);
        });
    };
    if (FPattern.size() == 1) {
        byTileRows([&](int64_t row) {
            for (int column = 0; column < width; ++column) {
                const size_t at = size_t(row) * size_t(width) + size_t(column);
                image.Argb[at] =
                    Shade(camera, column, int(row), withDepth ? &image.Depth[at] : nullptr, from(column, row));
            }
        });
        return;
    }
    // The centre rays first, then every pixel that differs from a neighbour takes all its samples.
    std::unique_lock kept(FCentreMutex, std::try_to_lock);
    TCentreRays own;
    TCentreRays& rays = kept.owns_lock() ? FCentre : own;
    rays.Colour.resize(pixels);
    rays.Distance.resize(pixels);
    std::vector<TColour>& centre = rays.Colour;
    std::vector<float>& distance = rays.Distance;
    byTileRows([&](int64_t row) {
        for (int column = 0; column < width; ++column) {
            const size_t at = size_t(row) * size_t(width) + size_t(column);
            double met = -1;
            centre[at] = Trace(camera, camera.RayThrough(column + 0.5, row + 0.5), met, from(column, row));
            distance[at] = float(met);
        }
    });
    pool.Run(height, [&](int64_t row) {
        for (int column = 0; column < width; ++column) {
            const size_t at = size_t(row) * size_t(width) + size_t(column);
            const TColour& here = centre[at];
            const bool sky = distance[at] < 0;
            bool edge = false;
            for (const auto& [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
                const int x = column + dx, y = int(row) + dy;
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                const size_t there = size_t(y) * size_t(width) + size_t(x);
                if ((distance[there] < 0) != sky || Differs(here, centre[there], ContrastLevels)) {
                    edge = true;
                    break;
                }
            }
            double nearest = distance[at];
            const TColour colour = edge ? Supersampled(camera, column, int(row), nearest, from(column, row)) : here;
            image.FullySampled[at] = edge ? 1 : 0;
            image.Argb[at] = PackDithered(colour, column, int(row));
            if (withDepth) image.Depth[at] = DepthValue(nearest, FSettings.SkyDepth);
        }
    });
}
