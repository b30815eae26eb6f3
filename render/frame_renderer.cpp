#include "render/frame_renderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "render/drape_texture.h"

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

TVector3 Along(const TVector3& origin, const TVector3& direction, double distance)
{
    return {origin.X + direction.X * distance, origin.Y + direction.Y * distance, origin.Z + direction.Z * distance};
}

}  // namespace

TFrameRenderer::TFootprint::TFootprint(const TGridView& view)
    : MinX(std::min(view.WorldMinX, view.WorldMaxX)), MaxX(std::max(view.WorldMinX, view.WorldMaxX)),
      MinZ(std::min(view.WorldMinZ, view.WorldMaxZ)), MaxZ(std::max(view.WorldMinZ, view.WorldMaxZ))
{}

TFrameRenderer::TFrameRenderer(const THeightField& field, const TRenderSettings& settings)
    : TFrameRenderer(field, settings, TLighting(field.Ground(), settings))
{}

TFrameRenderer::TFrameRenderer(const THeightField& field, const TRenderSettings& settings, TLighting lighting)
    : FField(field), FSettings(settings), FGridFootprint(field.View()),
      FOuterFootprint(settings.Surround != nullptr ? settings.Surround->View() : field.View()),
      FPalette(field.View(), settings.Colours, settings.ColourTable),
      FPattern(SamplePattern(std::clamp(settings.Samples, 1, TRenderSettings::MaxSamples))),
      FLighting(std::move(lighting))
{}

uint32_t TFrameRenderer::GroundColour(double elevation, double x, double z) const
{
    if (FSettings.Colours == TGroundColours::Ramp && FSettings.ColourTable == nullptr)
        return FPalette.RampColour(elevation);
    return Pack(FPalette.At(elevation, {0, 1, 0}, x, z));
}

uint32_t TFrameRenderer::SkyColour(const TVector3& direction) const
{
    return Pack(FLighting.Sky(direction));
}

TColour TFrameRenderer::Albedo(const TGroundHit& hit, const TVector3& point, double footprint) const
{
    const TColour colour = FPalette.At(hit.Elevation, hit.SmoothNormal, point.X, point.Z);
    if (FSettings.Drape == nullptr) return colour;
    TColour draped;
    const double cover = FSettings.Drape->Sample(point.X, point.Z, footprint, draped);
    return cover > 0 ? Mix(colour, draped, cover) : colour;
}

TColour TFrameRenderer::Trace(const TPinholeCamera& camera, const TVector3& direction, double& distance,
                              const TClearance& clearance) const
{
    const TVector3& origin = camera.Position();
    const double spread = camera.PixelSpread();
    const double bend = Bend(direction);
    bool beyond = false;  // the hit is on the surround
    const TGroundHit hit =
        FSettings.Surround == nullptr
            ? FField.CastPast(origin, direction, Infinity, spread, clearance.From, clearance.Later, bend)
            : GroundHit(origin, direction, spread, clearance, bend, beyond);
    if (FSettings.Water && origin.Y > FSettings.WaterLevel && direction.Y < 0) {
        const double toWater = WaterDistance(origin, direction, bend);
        TVector3 point = Along(origin, direction, toWater);
        point.Y = FSettings.WaterLevel;
        const TFootprint& grid = FGridFootprint;
        const bool overGrid =
            point.X >= grid.MinX && point.X <= grid.MaxX && point.Z >= grid.MinZ && point.Z <= grid.MaxZ;
        if (toWater >= 0 && overGrid && (!hit.Hit || toWater < hit.Distance)) {
            distance = toWater;
            return FLighting.Hazed(FLighting.Water(direction, point, toWater * spread), toWater, direction);
        }
    }
    if (!hit.Hit) {
        distance = -1;
        return FLighting.Sky(direction);
    }
    distance = hit.Distance;
    // A filtered level's surface stands for ground as wide as its cells: the shadow test and the
    // drape look at that much of it, so that the finer ground does not shadow the coarser surface.
    const double footprint = std::max(hit.Distance * spread, hit.FilteredWidth);
    TVector3 point = Along(origin, direction, hit.Distance);
    point.Y += bend * hit.Distance * hit.Distance;
    const TColour ground = FLighting.Hazed(
        FLighting.Ground(Albedo(hit, point, footprint), hit.SmoothNormal, point, footprint), hit.Distance, direction);
    // The outermost ground's edge fades into the sky seen past it, so that it stands as no line.
    const THeightField& outer = FSettings.Surround != nullptr ? *FSettings.Surround : FField;
    if (!beyond && FSettings.Surround != nullptr) return ground;
    const double fade = EdgeFade(outer, origin, direction, point);
    return fade > 0 ? Mix(ground, FLighting.Sky(direction), fade) : ground;
}

TGroundHit TFrameRenderer::GroundHit(const TVector3& origin, const TVector3& direction, double spread,
                                     const TClearance& clearance, double bend, bool& beyond) const
{
    const TGroundHit hit = FField.CastPast(origin, direction, Infinity, spread, clearance.From, clearance.Later, bend);
    beyond = false;
    if (FSettings.Surround == nullptr) return hit;
    const double minX = FGridFootprint.MinX, maxX = FGridFootprint.MaxX;
    const double minZ = FGridFootprint.MinZ, maxZ = FGridFootprint.MaxZ;
    const auto inside = [&](double distance) {
        const TVector3 point = Along(origin, direction, distance);
        return point.X >= minX && point.X <= maxX && point.Z >= minZ && point.Z <= maxZ;
    };
    // A ray that meets the grid within it from a camera over it never crosses the surround.
    if (hit.Hit && inside(0) && inside(hit.Distance)) return hit;
    // Where the ray crosses the grid's footprint: the surround is not looked for there, the grid wins.
    double enter = -Infinity, leave = Infinity;
    const double bounds[2][2] = {{minX, maxX}, {minZ, maxZ}};
    const double starts[2] = {origin.X, origin.Z}, steps[2] = {direction.X, direction.Z};
    for (int axis = 0; axis < 2; ++axis) {
        if (steps[axis] == 0) {
            if (starts[axis] < bounds[axis][0] || starts[axis] > bounds[axis][1]) enter = Infinity;
            continue;
        }
        const double a = (bounds[axis][0] - starts[axis]) / steps[axis],
                     b = (bounds[axis][1] - starts[axis]) / steps[axis];
        enter = std::max(enter, std::min(a, b));
        leave = std::min(leave, std::max(a, b));
    }
    const double limit = hit.Hit ? hit.Distance : Infinity;
    TGroundHit around = FSettings.Surround->Cast(origin, direction, limit, spread, 0, bend);
    if (around.Hit && enter <= leave && around.Distance >= enter && around.Distance <= leave) {
        // Met within the grid's footprint, where the grid's own ground is what counts: past it, on.
        if (hit.Hit) return hit;
        around = FSettings.Surround->Cast(origin, direction, Infinity, spread, std::max(leave, 0.0), bend);
        if (around.Hit && around.Distance <= leave) around.Hit = false;
    }
    if (around.Hit && (!hit.Hit || around.Distance < hit.Distance)) {
        beyond = true;
        return around;
    }
    return hit;
}

double TFrameRenderer::EdgeFade(const THeightField& field, const TVector3& origin, const TVector3& direction,
                                const TVector3& point) const
{
    // Where the ray's line over the ground leaves the grid, `toEdge` past the point met.
    const TFootprint& box = &field == &FField ? FGridFootprint : FOuterFootprint;
    const auto toEdgeAlong = [&](double across) {
        const double dx = direction.X / across, dz = direction.Z / across;
        double toEdge = Infinity;
        if (dx != 0) toEdge = std::min(toEdge, ((dx > 0 ? box.MaxX : box.MinX) - point.X) / dx);
        if (dz != 0) toEdge = std::min(toEdge, ((dz > 0 ? box.MaxZ : box.MinZ) - point.Z) / dz);
        return std::max(toEdge, 0.0);
    };
    // Most ground lies far from the edge: square roots, within an ulp or two of the lengths below,
    // tell it without them, by a margin far wider than their difference.
    {
        const double across = std::sqrt(direction.X * direction.X + direction.Z * direction.Z);
        const double dX = point.X - origin.X, dZ = point.Z - origin.Z, near = std::sqrt(dX * dX + dZ * dZ);
        const double far = near + toEdgeAlong(across);
        if (across > 1e-9 && far > 0 && near < EdgeFadeFrom * (1 - 1e-9) * far) return 0;
    }
    const double across = std::hypot(direction.X, direction.Z);
    if (!(across > 1e-9)) return 0;
    const double dx = direction.X / across, dz = direction.Z / across;
    const double toEdge = toEdgeAlong(across);
    const double near = std::hypot(point.X - origin.X, point.Z - origin.Z), far = near + toEdge;
    // Only ground in the last stretch before the edge, as seen from the camera.
    const double share = far > 0 ? near / far : 1;
    if (share < EdgeFadeFrom) return 0;
    // The edge's ground, the point held on the grid against rounding.
    const double edgeX = std::clamp(point.X + dx * toEdge, box.MinX, box.MaxX);
    const double edgeZ = std::clamp(point.Z + dz * toEdge, box.MinZ, box.MaxZ);
    const std::optional<double> edgeHeight = field.Ground().HeightAt(edgeX, edgeZ);
    if (!edgeHeight) return 0;
    // The angle in the view between the point and the grid's edge behind it: ground that lies close
    // to the edge's line takes the sky's colour, so that the line shows no step.
    const double drop = FSettings.EarthRadius > 0 ? 1 / (2 * FSettings.EarthRadius) : 0;
    const double pointRise = point.Y - origin.Y - drop * near * near,
                 edgeRise = *edgeHeight - origin.Y - drop * far * far;
    if (near > 0) {
        // Most such ground lies well off the edge's line: the tangent of the angle between them, from
        // the slopes a and b of the two sight lines as (a - b) / (1 + ab), tells it without the arc
        // tangents, by a margin far wider than its rounding for slopes of moderate size.
        static const double widest = std::tan(EdgeFadeAngle * (1 + 1e-6));
        const double a = pointRise / near, b = edgeRise / far, denominator = 1 + a * b;
        if (std::abs(a) < 1e4 && std::abs(b) < 1e4 && (denominator <= 0 || std::abs(a - b) > widest * denominator))
            return 0;
    }
    const double pointAngle = std::atan2(pointRise, near);
    const double edgeAngle = std::atan2(edgeRise, far);
    const double t = std::clamp(1 - std::abs(edgeAngle - pointAngle) / EdgeFadeAngle, 0.0, 1.0);
    const double nearEdge = std::clamp((share - EdgeFadeFrom) / (EdgeFadeFull - EdgeFadeFrom), 0.0, 1.0);
    return t * t * (3 - 2 * t) * nearEdge * nearEdge * (3 - 2 * nearEdge);
}

double TFrameRenderer::Bend(const TVector3& direction) const
{
    // Over a distance d along the ground, the earth falls d^2 / 2R below the camera's level.
    if (!(FSettings.EarthRadius > 0)) return 0;
    return (direction.X * direction.X + direction.Z * direction.Z) / (2 * FSettings.EarthRadius);
}

double TFrameRenderer::WaterDistance(const TVector3& origin, const TVector3& direction, double bend) const
{
    // Where origin.Y + direction.Y t + bend t^2 comes down to the water's level, if it does: a
    // bent ray that looks down too little passes over the water's horizon.
    const double above = origin.Y - FSettings.WaterLevel;
    if (bend == 0) return (FSettings.WaterLevel - origin.Y) / direction.Y;
    const double discriminant = direction.Y * direction.Y - 4 * bend * above;
    if (discriminant < 0) return -1;
    return 2 * above / (-direction.Y + std::sqrt(discriminant));
}

TColour TFrameRenderer::Supersampled(const TPinholeCamera& camera, int column, int row, double& nearest,
                                     const TClearance& clearance) const
{
    TColour sum;
    nearest = Infinity;
    for (const TSampleOffset& offset : FPattern) {
        double distance = -1;
        sum = Sum(sum, Trace(camera, camera.RayThrough(column + offset.X, row + offset.Y), distance, clearance));
        if (distance >= 0) nearest = std::min(nearest, distance);
    }
    if (nearest == Infinity) nearest = -1;
    return Scaled(sum, 1.0 / double(FPattern.size()));
}

namespace {

// Distances round to whole units and stop at 65535, so 70000 is stored as 65535. A negative
// distance takes the sky value passed in.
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

TFrameRenderer::TTileClearance TFrameRenderer::TileClearance(const TPinholeCamera& camera, int tileColumn,
                                                             int tileRow) const
{
    // The cone round the rays through the tile's corners holds every ray through the tile, and each
    // quarter's the rays through the quarter: those narrower cones go on from where the tile's stopped.
    const int width = camera.Width(), height = camera.Height();
    const int left = tileColumn * TileSide, top = tileRow * TileSide, half = TileSide / 2;
    const double xs[3] = {double(left), double(std::min(left + half, width)), double(std::min(left + TileSide, width))};
    const double ys[3] = {double(top), double(std::min(top + half, height)), double(std::min(top + TileSide, height))};
    TVector3 rays[3][3];
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) rays[y][x] = camera.RayThrough(xs[x], ys[y]);
    const auto clearance = [&](int x0, int y0, int x1, int y1, double from) {
        const TVector3 corners[4] = {rays[y0][x0], rays[y0][x1], rays[y1][x0], rays[y1][x1]};
        return FField.ConeClearance(camera.Position(), corners, camera.PixelSpread(), from);
    };
    TTileClearance tile;
    tile.Tile = clearance(0, 0, 2, 2, 0);
    if (!FField.CastPastGoesFurther(tile.Tile, camera.PixelSpread())) {
        std::fill(std::begin(tile.Quarters), std::end(tile.Quarters), tile.Tile);
        return tile;
    }
    for (int quarter = 0; quarter < 4; ++quarter) {
        const int x = quarter % 2, y = quarter / 2;
        tile.Quarters[quarter] = clearance(x, y, x + 1, y + 1, tile.Tile);
    }
    return tile;
}

uint32_t TFrameRenderer::Shade(const TPinholeCamera& camera, int column, int row, uint16_t* depth, double from,
                               double later) const
{
    double nearest = -1;
    const TColour colour = Supersampled(camera, column, row, nearest, {from, std::max(from, later)});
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
    // Every pixel's flag is written below: an image used again is not cleared first.
    image.FullySampled.resize(FPattern.size() > 1 ? pixels : 0);

    const TVector3& position = camera.Position();
    const std::optional<double> ground = FField.Ground().HeightAt(position.X, position.Z);
    if (ground && position.Y < *ground) {
        std::fill(image.Argb.begin(), image.Argb.end(), GroundColour(*ground, position.X, position.Z));
        std::fill(image.Depth.begin(), image.Depth.end(), uint16_t(0));
        std::fill(image.FullySampled.begin(), image.FullySampled.end(), uint8_t(0));
        return;
    }
    TTileClearances tiles;
    tiles.Across = (image.Width + TileSide - 1) / TileSide;
    const int down = (image.Height + TileSide - 1) / TileSide;
    tiles.Clearance.resize(size_t(tiles.Across) * size_t(down));
    if (FPattern.size() == 1) {
        pool.Run(down, [&](int64_t tileRow) {
            ClearTileRow(camera, tiles, int(tileRow));
            for (int row = int(tileRow) * TileSide; row < std::min((int(tileRow) + 1) * TileSide, image.Height); ++row)
                for (int column = 0; column < image.Width; ++column) {
                    const size_t at = size_t(row) * size_t(image.Width) + size_t(column);
                    const TClearance clearance = tiles.At(column, row);
                    image.Argb[at] = Shade(camera, column, row, withDepth ? &image.Depth[at] : nullptr, clearance.From,
                                           clearance.Later);
                }
        });
        return;
    }
    std::unique_lock kept(FCentreMutex, std::try_to_lock);
    TCentreRays own;
    TCentreRays& rays = kept.owns_lock() ? FCentre : own;
    rays.Reserve(pixels, size_t(2 * down) * size_t(image.Width), pool.Most(), size_t(TileSide) * size_t(image.Width));
    // One job for both passes, so that no thread waits for the slowest row of the first before the
    // second starts: the rows of tiles' centre rays come first, then the pixel rows, each of which
    // waits only until the centre rays of its own and its neighbours' rows are there. The items are
    // handed out in order, so those rows are done or under way on other threads, which never wait.
    std::vector<std::atomic<int>> centred(static_cast<size_t>(down));
    pool.Run(int64_t(down) + image.Height, [&](int64_t item) {
        if (item < down) {
            const int tileRow = int(item);
            ClearTileRow(camera, tiles, tileRow);
            const int first = tileRow * TileSide, end = std::min(first + TileSide, image.Height);
            // The rows' colours in a room of their own among as many as items may run at once,
            // which the cache keeps from one row of tiles to the next; only the first and the last
            // go on to the second pass.
            const size_t room = rays.TakeRoom();
            TColour* colours = rays.Rooms + room * size_t(TileSide) * size_t(image.Width);
            for (int row = first; row < end; ++row)
                CentreRow(camera, tiles, rays, withDepth, row, colours + size_t(row - first) * size_t(image.Width),
                          image);
            MarkContrasts(rays, colours, image.Width, first, end);
            std::copy_n(colours, image.Width, rays.Border + size_t(2 * tileRow) * size_t(image.Width));
            std::copy_n(colours + size_t(end - 1 - first) * size_t(image.Width), image.Width,
                        rays.Border + size_t(2 * tileRow + 1) * size_t(image.Width));
            rays.Taken[room].store(false, std::memory_order_release);
            centred[size_t(tileRow)].store(1, std::memory_order_release);
            centred[size_t(tileRow)].notify_all();
            return;
        }
        const int row = int(item - down);
        for (int tileRow = std::max(row - 1, 0) / TileSide; tileRow <= std::min(row + 1, image.Height - 1) / TileSide;
             ++tileRow)
            centred[size_t(tileRow)].wait(0, std::memory_order_acquire);
        EdgeRow(camera, tiles, rays, withDepth, row, image);
    });
}

void TFrameRenderer::ClearTileRow(const TPinholeCamera& camera, TTileClearances& tiles, int tileRow) const
{
    for (int tile = 0; tile < tiles.Across; ++tile)
        tiles.Clearance[size_t(tileRow) * size_t(tiles.Across) + size_t(tile)] = TileClearance(camera, tile, tileRow);
}

void TFrameRenderer::TCentreRays::Reserve(size_t pixels, size_t borders, size_t rooms, size_t roomColours)
{
    rooms = std::max<size_t>(rooms, 1);
    if (pixels <= Pixels && borders <= Borders && rooms <= RoomCount && roomColours <= RoomColours) return;
    // Left as the system hands it out: every entry is written before it is read, by the threads that
    // render it, so the pages are not all first touched by one.
    THugePageMapping memory((borders + rooms * roomColours) * sizeof(TColour) +
                            pixels * (sizeof(float) + sizeof(uint8_t)));
    if (memory.Data() == nullptr) throw std::bad_alloc();
    Taken = std::make_unique<std::atomic<bool>[]>(rooms);
    Memory = std::move(memory);
    Pixels = pixels;
    Borders = borders;
    RoomCount = rooms;
    RoomColours = roomColours;
    Border = static_cast<TColour*>(Memory.Data());
    Rooms = Border + borders;
    Distance = reinterpret_cast<float*>(Rooms + rooms * roomColours);
    Contrast = reinterpret_cast<uint8_t*>(Distance + pixels);
}

size_t TFrameRenderer::TCentreRays::TakeRoom()
{
    // No more items run at once than there are rooms: one is always free, and mostly the first tried.
    for (size_t room = 0;; room = (room + 1) % RoomCount) {
        bool taken = false;
        if (Taken[room].compare_exchange_strong(taken, true, std::memory_order_acquire)) return room;
    }
}

void TFrameRenderer::CentreRow(const TPinholeCamera& camera, const TTileClearances& tiles, TCentreRays& rays,
                               bool withDepth, int row, TColour* colours, TFrameImage& image) const
{
    const int width = camera.Width();
    for (int column = 0; column < width; ++column) {
        const size_t at = size_t(row) * size_t(width) + size_t(column);
        double met = -1;
        const TColour colour = Trace(camera, camera.RayThrough(column + 0.5, row + 0.5), met, tiles.At(column, row));
        colours[column] = colour;
        rays.Distance[at] = float(met);
        // The pixel as it stays unless it contrasts with a neighbour.
        image.Argb[at] = PackDithered(colour, column, row);
        image.FullySampled[at] = 0;
        if (withDepth) image.Depth[at] = DepthValue(rays.Distance[at], FSettings.SkyDepth);
    }
}

bool TFrameRenderer::Contrasting(float distanceA, const TColour& colourA, float distanceB, const TColour& colourB)
{
    return (distanceA < 0) != (distanceB < 0) || Differs(colourA, colourB, ContrastLevels);
}

void TFrameRenderer::MarkContrasts(TCentreRays& rays, const TColour* colours, int width, int first, int end)
{
    // Each pair of neighbours within the rows once, while their rays are fresh in the cache.
    uint8_t* contrast = rays.Contrast + size_t(first) * size_t(width);
    const float* distance = rays.Distance + size_t(first) * size_t(width);
    std::fill(contrast, contrast + size_t(end - first) * size_t(width), uint8_t(0));
    const size_t down = size_t(width);
    for (int row = first; row < end; ++row)
        for (int column = 0; column < width; ++column) {
            const size_t at = size_t(row - first) * size_t(width) + size_t(column);
            if (column + 1 < width && Contrasting(distance[at], colours[at], distance[at + 1], colours[at + 1]))
                contrast[at] = contrast[at + 1] = 1;
            if (row + 1 < end && Contrasting(distance[at], colours[at], distance[at + down], colours[at + down]))
                contrast[at] = contrast[at + down] = 1;
        }
}

void TFrameRenderer::EdgeRow(const TPinholeCamera& camera, const TTileClearances& tiles, const TCentreRays& rays,
                             bool withDepth, int row, TFrameImage& image) const
{
    const int width = image.Width, height = image.Height;
    // The pairs across the borders of this row's row of tiles, which MarkContrasts did not see: the
    // first row's colours meet the last of the row of tiles above, the last row's the first below.
    const int tileRow = row / TileSide;
    const bool above = row > 0 && row % TileSide == 0, below = row + 1 < height && (row + 1) % TileSide == 0;
    const TColour* own = rays.Border + size_t(2 * tileRow + (above ? 0 : 1)) * size_t(width);
    const TColour* upper = above ? rays.Border + size_t(2 * tileRow - 1) * size_t(width) : nullptr;
    const TColour* lower = below ? rays.Border + size_t(2 * tileRow + 2) * size_t(width) : nullptr;
    for (int column = 0; column < width; ++column) {
        const size_t at = size_t(row) * size_t(width) + size_t(column);
        bool edge = rays.Contrast[at] != 0;
        if (!edge && above)
            edge = Contrasting(rays.Distance[at], own[column], rays.Distance[at - size_t(width)], upper[column]);
        if (!edge && below)
            edge = Contrasting(rays.Distance[at], own[column], rays.Distance[at + size_t(width)], lower[column]);
        if (!edge) continue;
        double nearest = -1;
        const TColour colour = Supersampled(camera, column, row, nearest, tiles.At(column, row));
        image.FullySampled[at] = 1;
        image.Argb[at] = PackDithered(colour, column, row);
        if (withDepth) image.Depth[at] = DepthValue(nearest, FSettings.SkyDepth);
    }
}
