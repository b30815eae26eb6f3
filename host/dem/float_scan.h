// The two passes over every cell of a large grid, written for SSE2 (every x86-64 processor has it)
// with a plain fallback: a 268 MB grid must not cost more to scan than to read.
#pragma once

#include <cstddef>
#include <cstdint>

// Sets to NaN every cell that equals noData (when hasNoData) or is not finite.
void MarkNoData(float* cells, size_t count, bool hasNoData, float noData);

// Lowers `lowest` and raises `highest` over the cells that are not NaN; returns how many are NaN.
int64_t ScanBounds(const float* cells, size_t count, float& lowest, float& highest);
