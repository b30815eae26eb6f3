// Our ray walk against Embree's on the same rays: the rays of one 1080p frame of the player (the
// centre ray of every pixel, and the sample pattern's rays of every pixel that takes all of them, as
// the renderer chose them for this frame) over the fractal relief of bench/fractal_terrain.h, cast
// tile by tile (8 x 8 pixels) on every core by both sides.
//
//  - ours: THeightField::CastPast from the clearances of the tile's cone and of its quarter's cone
//    (as the renderer casts), with the pixel's spread (the ray meets the pyramid's surface at its
//    footprint), and the hit's smooth normal;
//  - Embree: rtcIntersect8 packets (coherent) of the same rays in the same order over the grid's
//    posts (two triangles a cell, or its grid geometry, whichever is faster at the size; high build
//    quality), and the same smooth normal from the posts round the hit.
//
// Each side's time is the fastest of RUNS, the runs of the two interleaved, by the CPU time of all
// threads (the ratio; steadier on a shared machine) and by the wall time. Prints "key value" lines.
//
// Usage: embree_same_rays SIDE [RUNS] [WIDTH HEIGHT]    (SIDE = 2^k + 1, e.g. 1025 or 8193)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <embree3/rtcore.h>
#include <limits>
#include <string>
#include <vector>

#include "fractal_terrain.h"
#include "render/frame_renderer.h"

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr int Tile = TFrameRenderer::TileSide;

double Seconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The CPU time of all the process's threads: on a shared machine it is steadier than the wall time.
double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// The fastest of the runs of each side, by the wall and by the CPU time.
struct TBest {
    double Wall = std::numeric_limits<double>::infinity();
    double Cpu = std::numeric_limits<double>::infinity();
    template <typename TRun> void Measure(const TRun& run)
    {
        const double cpu = CpuSeconds();
        Wall = std::min(Wall, run());
        Cpu = std::min(Cpu, CpuSeconds() - cpu);
    }
};

// The frame's rays, tile by tile: tile k's rays are [Start[k], Start[k + 1]).
struct TFrameRays {
    std::vector<TVector3> Direction;
    std::vector<size_t> Start;
    std::vector<double> From;        // each tile's cone clearance, filled by our side
    std::vector<TVector3> Corner;    // each tile's four corner rays
    std::vector<TVector3> Quarter;   // each tile's quarters' four corner rays, quarter by quarter
    std::vector<uint8_t> QuarterOf;  // each ray's quarter of its tile (0 1 / 2 3)
    size_t CentreRays = 0;
    size_t FullPixels = 0;
};

TFrameRays FrameRays(const TPinholeCamera& camera, const TFrameImage& image, int samples)
{
    const std::vector<TSampleOffset> pattern = SamplePattern(samples);
    TFrameRays rays;
    const int width = camera.Width(), height = camera.Height();
    for (int top = 0; top < height; top += Tile)
        for (int left = 0; left < width; left += Tile) {
            rays.Start.push_back(rays.Direction.size());
            const int right = std::min(left + Tile, width), bottom = std::min(top + Tile, height);
            for (const auto& [x, y] :
                 {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom}, std::pair{right, bottom}})
                rays.Corner.push_back(camera.RayThrough(double(x), double(y)));
            const int half = Tile / 2;
            for (int quarter = 0; quarter < 4; ++quarter) {
                const int l = std::min(left + quarter % 2 * half, width),
                          t = std::min(top + quarter / 2 * half, height);
                const int r = std::min(l + half, right), b = std::min(t + half, bottom);
                for (const auto& [x, y] : {std::pair{l, t}, std::pair{r, t}, std::pair{l, b}, std::pair{r, b}})
                    rays.Quarter.push_back(camera.RayThrough(double(x), double(y)));
            }
            const auto quarterOf = [&](int column, int row) {
                return uint8_t((row - top) / half * 2 + (column - left) / half);
            };
            for (int row = top; row < bottom; ++row)
                for (int column = left; column < right; ++column) {
                    rays.Direction.push_back(camera.RayThrough(column + 0.5, row + 0.5));
                    rays.QuarterOf.push_back(quarterOf(column, row));
                    ++rays.CentreRays;
                }
            for (int row = top; row < bottom; ++row)
                for (int column = left; column < right; ++column) {
                    if (image.FullySampled[size_t(row) * size_t(width) + size_t(column)] == 0) continue;
                    ++rays.FullPixels;
                    for (const TSampleOffset& offset : pattern) {
                        rays.Direction.push_back(camera.RayThrough(column + offset.X, row + offset.Y));
                        rays.QuarterOf.push_back(quarterOf(column, row));
                    }
                }
        }
    rays.Start.push_back(rays.Direction.size());
    rays.From.assign(rays.Start.size() - 1, 0);
    return rays;
}

// The smooth normal at a world point of the grid: the posts' central differences round it,
// interpolated, as our renderer shades (both sides do this after their hit).
struct TNormals {
    const TGridView& View;
    double Cell;
    float At(int column, int row) const
    {
        column = std::clamp(column, 0, View.Width - 1);
        row = std::clamp(row, 0, View.Depth - 1);
        return View.Heights[size_t(row) * size_t(View.Width) + size_t(column)];
    }
    TVector3 Normal(double x, double z) const
    {
        const double u = x / Cell - 0.5, v = z / Cell - 0.5;
        const int i = int(std::floor(u)), j = int(std::floor(v));
        const double s = u - i, r = v - j;
        double su = 0, sv = 0;
        const double w[4] = {(1 - s) * (1 - r), s * (1 - r), (1 - s) * r, s * r};
        const int di[4] = {0, 1, 0, 1}, dj[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; ++k) {
            const int c = i + di[k], rr = j + dj[k];
            su += w[k] * (At(c + 1, rr) - At(c - 1, rr)) * 0.5;
            sv += w[k] * (At(c, rr + 1) - At(c, rr - 1)) * 0.5;
        }
        const TVector3 n{-su / Cell, 1.0, -sv / Cell};
        const double scale = 1 / std::sqrt(n.X * n.X + n.Y * n.Y + n.Z * n.Z);
        return {n.X * scale, n.Y * scale, n.Z * scale};
    }
};

struct TCastResult {
    std::vector<float> Distance;  // negative for none
    double Checksum = 0;          // of the normals, so that neither side's work can be left out
};

double Ours(const THeightField& field, const TPinholeCamera& camera, TFrameRays& rays, TWorkerPool& pool,
            TCastResult& result)
{
    const auto start = std::chrono::steady_clock::now();
    const double spread = camera.PixelSpread();
    std::vector<double> sums(rays.Start.size() - 1, 0);
    pool.Run(int64_t(rays.Start.size() - 1), [&](int64_t tile) {
        const TVector3(&corners)[4] = *reinterpret_cast<const TVector3(*)[4]>(&rays.Corner[size_t(tile) * 4]);
        const double from = field.ConeClearance(camera.Position(), corners, spread);
        rays.From[size_t(tile)] = from;
        double quarters[4] = {from, from, from, from};
        for (int quarter = 0; quarter < 4 && field.CastPastGoesFurther(from, spread); ++quarter)
            quarters[quarter] = field.ConeClearance(
                camera.Position(),
                *reinterpret_cast<const TVector3(*)[4]>(&rays.Quarter[(size_t(tile) * 4 + size_t(quarter)) * 4]),
                spread, from);
        double sum = 0;
        for (size_t k = rays.Start[size_t(tile)]; k < rays.Start[size_t(tile) + 1]; ++k) {
            const TGroundHit hit = field.CastPast(camera.Position(), rays.Direction[k], Infinity, spread, from,
                                                  quarters[rays.QuarterOf[k]]);
            result.Distance[k] = hit.Hit ? float(hit.Distance) : -1.0f;
            if (hit.Hit) sum += hit.SmoothNormal.Y;
        }
        sums[size_t(tile)] = sum;
    });
    const double seconds = Seconds(start);
    result.Checksum = 0;
    for (double sum : sums) result.Checksum += sum;
    return seconds;
}

struct TEmbree {
    RTCDevice Device = nullptr;
    RTCScene Scene = nullptr;
    ~TEmbree()
    {
        if (Scene != nullptr) rtcReleaseScene(Scene);
        if (Device != nullptr) rtcReleaseDevice(Device);
    }
};

// The grid's posts (cell centres, as our surface) as two triangles a cell or as grid primitives of
// `block` x `block` cells.
void BuildEmbree(TEmbree& embree, const TGridView& view, double cell, bool triangles, int block)
{
    embree.Device = rtcNewDevice(nullptr);
    embree.Scene = rtcNewScene(embree.Device);
    rtcSetSceneBuildQuality(embree.Scene, RTC_BUILD_QUALITY_HIGH);
    const int w = view.Width, d = view.Depth;
    RTCGeometry geometry =
        rtcNewGeometry(embree.Device, triangles ? RTC_GEOMETRY_TYPE_TRIANGLE : RTC_GEOMETRY_TYPE_GRID);
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                                 3 * sizeof(float), size_t(w) * d));
    for (int row = 0; row < d; ++row)
        for (int column = 0; column < w; ++column) {
            float* v = vertices + 3 * (size_t(row) * w + column);
            v[0] = float((column + 0.5) * cell);
            v[1] = view.Heights[size_t(row) * w + column];
            v[2] = float((row + 0.5) * cell);
        }
    if (triangles) {
        const size_t count = 2 * size_t(w - 1) * size_t(d - 1);
        auto* index = static_cast<unsigned*>(
            rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), count));
        size_t k = 0;
        for (int row = 0; row + 1 < d; ++row)
            for (int column = 0; column + 1 < w; ++column) {
                const unsigned a = unsigned(row * w + column), b = a + 1, c = a + unsigned(w), e = c + 1;
                const unsigned tri[6] = {a, c, b, b, c, e};
                for (unsigned t : tri) index[k++] = t;
            }
    } else {
        std::vector<RTCGrid> grids;
        for (int row = 0; row + 1 < d; row += block)
            for (int column = 0; column + 1 < w; column += block)
                grids.push_back({unsigned(row * w + column), unsigned(w),
                                 static_cast<unsigned short>(std::min(block, w - 1 - column) + 1),
                                 static_cast<unsigned short>(std::min(block, d - 1 - row) + 1)});
        auto* out = static_cast<RTCGrid*>(
            rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_GRID, 0, RTC_FORMAT_GRID, sizeof(RTCGrid), grids.size()));
        std::copy(grids.begin(), grids.end(), out);
    }
    rtcSetGeometryBuildQuality(geometry, RTC_BUILD_QUALITY_HIGH);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(embree.Scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(embree.Scene);
}

double Embree(const TEmbree& embree, const TNormals& normals, const TPinholeCamera& camera, const TFrameRays& rays,
              TWorkerPool& pool, TCastResult& result)
{
    const auto start = std::chrono::steady_clock::now();
    const TVector3& o = camera.Position();
    std::vector<double> sums(rays.Start.size() - 1, 0);
    pool.Run(int64_t(rays.Start.size() - 1), [&](int64_t tile) {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        context.flags = RTC_INTERSECT_CONTEXT_FLAG_COHERENT;
        double sum = 0;
        const size_t end = rays.Start[size_t(tile) + 1];
        for (size_t first = rays.Start[size_t(tile)]; first < end; first += 8) {
            alignas(32) RTCRayHit8 packet;
            alignas(32) int valid[8];
            for (int lane = 0; lane < 8; ++lane) {
                const size_t k = first + size_t(lane);
                valid[lane] = k < end ? -1 : 0;
                const TVector3& dir = rays.Direction[std::min(k, end - 1)];
                packet.ray.org_x[lane] = float(o.X);
                packet.ray.org_y[lane] = float(o.Y);
                packet.ray.org_z[lane] = float(o.Z);
                packet.ray.dir_x[lane] = float(dir.X);
                packet.ray.dir_y[lane] = float(dir.Y);
                packet.ray.dir_z[lane] = float(dir.Z);
                packet.ray.tnear[lane] = 0;
                packet.ray.tfar[lane] = std::numeric_limits<float>::infinity();
                packet.ray.time[lane] = 0;
                packet.ray.mask[lane] = ~0u;
                packet.ray.id[lane] = unsigned(lane);
                packet.ray.flags[lane] = 0;
                packet.hit.geomID[lane] = RTC_INVALID_GEOMETRY_ID;
            }
            rtcIntersect8(valid, embree.Scene, &context, &packet);
            for (int lane = 0; lane < 8 && first + size_t(lane) < end; ++lane) {
                const size_t k = first + size_t(lane);
                const bool hit = packet.hit.geomID[lane] != RTC_INVALID_GEOMETRY_ID;
                result.Distance[k] = hit ? packet.ray.tfar[lane] : -1.0f;
                if (!hit) continue;
                const double t = packet.ray.tfar[lane];
                sum += normals.Normal(o.X + t * rays.Direction[k].X, o.Z + t * rays.Direction[k].Z).Y;
            }
        }
        sums[size_t(tile)] = sum;
    });
    const double seconds = Seconds(start);
    result.Checksum = 0;
    for (double sum : sums) result.Checksum += sum;
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: embree_same_rays SIDE [RUNS] [WIDTH HEIGHT]\n");
        return 2;
    }
    const int side = std::atoi(argv[1]);
    const int runs = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 5;
    const int width = argc == 5 ? std::atoi(argv[3]) : 1920, height = argc == 5 ? std::atoi(argv[4]) : 1080;
    if (side < 3 || side > FractalTerrain::FinestSide || ((side - 1) & (side - 2)) != 0) {
        std::fprintf(stderr, "embree_same_rays: SIDE must be 2^k + 1, at most %d\n", FractalTerrain::FinestSide);
        return 2;
    }
    const std::vector<float> heights = FractalTerrain::Heights(side);
    const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
    const double extent = FractalTerrain::Extent, cell = extent / side;
    const TGridView view{side, side, heights.data(), 0, extent, 0, extent, *low, *high};
    const THeightField field(view);
    const TFrameRenderer renderer(field);  // the player's defaults: 4 samples where pixels differ
    TWorkerPool pool;

    // From above the south-west corner, across the relief to its middle.
    const TPinholeCamera camera({2000, *high + 400, 18000}, {10000, 0.5 * (*low + *high), 10000}, 60, width, height);
    TFrameImage image;
    renderer.Render(camera, false, pool, image);
    TFrameRays rays = FrameRays(camera, image, renderer.Settings().Samples);

    TBest frame;
    for (int run = 0; run < runs; ++run)
        frame.Measure([&] {
            const auto start = std::chrono::steady_clock::now();
            renderer.Render(camera, false, pool, image);
            return Seconds(start);
        });

    TCastResult ours{std::vector<float>(rays.Direction.size()), 0};
    TCastResult theirs = ours;
    const TNormals normals{view, cell};
    // Embree at its best: triangles and grids of a few sizes where they fit, the fastest kept.
    struct TKind {
        std::string Name;
        bool Triangles;
        int Block;
    };
    std::vector<TKind> kinds = {{"grid16", false, 16}, {"grid64", false, 64}};
    if (side <= 4097) kinds.insert(kinds.begin(), {"triangles", true, 0});
    TBest oursBest, embreeBest;
    std::string embreeKind;
    for (const TKind& kind : kinds) {
        TEmbree embree;
        const auto build = std::chrono::steady_clock::now();
        BuildEmbree(embree, view, cell, kind.Triangles, kind.Block);
        std::printf("embree_%s_build_s %.3f\n", kind.Name.c_str(), Seconds(build));
        TBest best;
        for (int run = 0; run < runs; ++run) {
            oursBest.Measure([&] { return Ours(field, camera, rays, pool, ours); });
            best.Measure([&] { return Embree(embree, normals, camera, rays, pool, theirs); });
        }
        std::printf("embree_%s_s %.5f\nembree_%s_cpu_s %.4f\n", kind.Name.c_str(), best.Wall, kind.Name.c_str(),
                    best.Cpu);
        if (best.Cpu < embreeBest.Cpu) embreeBest = best, embreeKind = kind.Name;
    }

    // How far the two sides' hits agree (ours meets coarser levels where cells are finer than a pixel).
    size_t bothHit = 0, bothMiss = 0, close = 0;
    for (size_t k = 0; k < rays.Direction.size(); ++k) {
        const bool a = ours.Distance[k] >= 0, b = theirs.Distance[k] >= 0;
        if (a && b) {
            ++bothHit;
            if (std::abs(ours.Distance[k] - theirs.Distance[k]) <= 0.01 * theirs.Distance[k]) ++close;
        }
        if (!a && !b) ++bothMiss;
    }
    const double count = double(rays.Direction.size());
    std::printf("side %d\nsize %dx%d\nthreads %d\n", side, width, height, pool.Threads());
    std::printf("rays %zu\ncentre_rays %zu\nfull_pixels_share %.4f\n", rays.Direction.size(), rays.CentreRays,
                double(rays.FullPixels) / double(rays.CentreRays));
    std::printf("frame_s %.5f\nframe_cpu_s %.4f\n", frame.Wall, frame.Cpu);
    std::printf("ours_s %.5f\nours_cpu_s %.4f\nours_mrays_s %.1f\n", oursBest.Wall, oursBest.Cpu,
                count / oursBest.Wall / 1e6);
    std::printf("embree_kind %s\nembree_s %.5f\nembree_cpu_s %.4f\nembree_mrays_s %.1f\n", embreeKind.c_str(),
                embreeBest.Wall, embreeBest.Cpu, count / embreeBest.Wall / 1e6);
    std::printf("ratio %.3f\nratio_wall %.3f\n", oursBest.Cpu / embreeBest.Cpu, oursBest.Wall / embreeBest.Wall);
    std::printf("agree_hit_or_miss %.4f\nagree_distance_1pct %.4f\n", double(bothHit + bothMiss) / count,
                bothHit > 0 ? double(close) / double(bothHit) : 0.0);
    std::printf("checksums %.1f %.1f\n", ours.Checksum, theirs.Checksum);
    return 0;
}
