// How much of the sky each point of the terrain sees: at every post of the grid (of a coarser lattice
// of posts on very large grids), the horizon in sixteen directions, worked out once at start, gives
// the share of the sky's light that the terrain around leaves it. Creases, valley floors and the feet of
// cliffs see less of the sky than ridges and plains.
//
// Along each line of posts in a direction (from post to post by a step of the direction), the horizon
// of every post is the steepest rise to any post beyond it, found from the upper convex hull of those
// posts, so a direction costs one pass over the grid whatever the distances. In each direction the
// sky counts from the ground's own slope there: a plane, however steep, sees its whole sky.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "grid/ground.h"

class TSkyOcclusion {
public:
    // Empty (every point sees the whole sky) when `enabled` is false.
    TSkyOcclusion(const TGround& ground, bool enabled);

    // The share of the sky's light, 0 to 1, that reaches the ground at world (x, z), bilinear between
    // the posts; 1 off the grid.
    double Openness(double x, double z) const;

    // Bytes of the map, for the memory figure.
    size_t Bytes() const { return FOpen.capacity() * sizeof(uint16_t); }

private:
    // The most posts the map holds (8 MiB): on larger grids every Stride-th post is taken.
    static constexpr size_t MostPosts = size_t(4) << 20;
    // Each direction adds up to this much to a post's sum.
    static constexpr double Unit = 4095;

    // A line of posts, and the buffers of its sweep.
    struct TLine {
        std::vector<uint32_t> Posts;  // indices into FOpen, in the direction
        std::vector<float> Heights;
        std::vector<double> HullAt, HullHeight;
    };
    // The lines of posts in the direction (du, dv), each by its first post (column, row).
    struct TSweep {
        int Du, Dv;
        double Step;  // the distance between a line's posts
        std::vector<std::pair<int32_t, int32_t>> Starts;
    };
    TSweep SweepOf(int du, int dv) const;
    // Sweeps every line of every direction; `heights`: the map's posts, row by row.
    void SweepAll(const float* heights, const std::vector<TSweep>& sweeps);
    // Lines of the sweeps in chunks [firstChunk, endChunk) of `chunks`: (sweep, first line) each.
    static constexpr int LinesPerChunk = 16;
    void SweepChunks(const float* heights, const std::vector<TSweep>& sweeps,
                     const std::vector<std::pair<size_t, int>>& chunks, int firstChunk, int endChunk);
    // Adds each post's open share in the line's direction; `step` is the distance between its posts.
    void SweepLine(TLine& line, double step);

    int32_t FStride = 1;
    int32_t FColumns = 0, FRows = 0;    // posts of the map
    double FOriginX = 0, FOriginZ = 0;  // world X, Z of post (0, 0)
    double FStepX = 1, FStepZ = 1;      // world units between posts
    int FDirections = 0;
    double FPerStepX = 1, FPerStepZ = 1, FPerSum = 0;  // reciprocals, for the lookups
    std::vector<uint16_t> FOpen;  // the sum over the directions of each post's open share, in Units
};
