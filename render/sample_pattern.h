// Where in a pixel its rays go: a fixed stratified pattern, the same for every pixel and every frame,
// so that frames do not depend on chance or on the number of threads.
#pragma once

#include <vector>

struct TSampleOffset {
    double X;  // 0 to 1 across the pixel, from its left edge
    double Y;  // 0 to 1 down the pixel, from its top edge
};

// `count` offsets, each in its own column and row of a count x count lattice: for a square count
// n x n also one in each cell of an n x n grid; otherwise rows follow the golden ratio. One sample
// is the pixel's centre.
std::vector<TSampleOffset> SamplePattern(int count);
