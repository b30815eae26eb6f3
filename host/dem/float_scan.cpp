#include "host/dem/float_scan.h"

#include <cfloat>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void MarkNoData(float* cells, size_t count, bool hasNoData, float noData)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 largest = _mm_set1_ps(FLT_MAX);
    const __m128 marker = _mm_set1_ps(noData);
    const __m128 nans = _mm_set1_ps(nan);
    for (; i + 4 <= count; i += 4) {
        const __m128 value = _mm_loadu_ps(cells + i);
        // |value| > FLT_MAX or unordered: infinity or NaN.
        __m128 invalid = _mm_cmpnle_ps(_mm_and_ps(value, absMask), largest);
        if (hasNoData) invalid = _mm_or_ps(invalid, _mm_cmpeq_ps(value, marker));
        _mm_storeu_ps(cells + i, _mm_or_ps(_mm_and_ps(invalid, nans), _mm_andnot_ps(invalid, value)));
    }
#endif
    for (; i < count; ++i)
        if ((hasNoData && cells[i] == noData) || !std::isfinite(cells[i])) cells[i] = nan;
}

int64_t ScanBounds(const float* cells, size_t count, float& lowest, float& highest)
{
    int64_t missing = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // minps and maxps return their second operand when either is NaN: NaN cells leave the bounds be.
    __m128 low = _mm_set1_ps(lowest), high = _mm_set1_ps(highest);
    __m128i unordered = _mm_setzero_si128();  // per lane, minus the NaN count
    for (; i + 4 <= count; i += 4) {
        const __m128 value = _mm_loadu_ps(cells + i);
        low = _mm_min_ps(value, low);
        high = _mm_max_ps(value, high);
        unordered = _mm_add_epi32(unordered, _mm_castps_si128(_mm_cmpunord_ps(value, value)));
        // Lanes hold counts up to 2^31 cells each; grids stay far below (the interface's own limit).
    }
    alignas(16) float lows[4], highs[4];
    alignas(16) int32_t counts[4];
    _mm_store_ps(lows, low);
    _mm_store_ps(highs, high);
    _mm_store_si128(reinterpret_cast<__m128i*>(counts), unordered);
    for (int lane = 0; lane < 4; ++lane) {
        lowest = lows[lane] < lowest ? lows[lane] : lowest;
        highest = highs[lane] > highest ? highs[lane] : highest;
        missing -= counts[lane];
    }
#endif
    for (; i < count; ++i) {
        const float value = cells[i];
        if (std::isnan(value))
            ++missing;
        else {
            lowest = value < lowest ? value : lowest;
            highest = value > highest ? value : highest;
        }
    }
    return missing;
}
