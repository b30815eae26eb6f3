/*
 * Multiplies a span's two fields into an area.
 */
#include "chart/names.h"

// The product must fit in int; a default span gives 0.
int SpanArea(const TSpan& span) { return span.Width * span.Depth; }
