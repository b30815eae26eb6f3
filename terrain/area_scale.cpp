#include "terrain/area_scale.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/row_sharing.h"

namespace {
// Weights are in units of 1/2^14 of a source pixel along an axis when the picture is smaller; a
// fraction in 1/256 between two source pixels when it is larger.
constexpr int WeightOne = 1 << 14;

// What one picture pixel takes from one axis of the source.
struct TAxisSpan {
    int First = 0;        // the first source pixel
    int FirstWeight = 0;  // smaller: its weight (the part of it covered); larger: the fraction towards First + 1
    int Weight = 0;       // smaller: the weight of each whole source pixel after it
    int Middle = 0;       // smaller: how many whole pixels follow First
    int LastWeight = 0;   // smaller: the weight of the pixel after those
    int Last = 0;         // smaller: that pixel, counted from First (within the source)
};

// An axis of `source` pixels shown in `shown` pixels, positions in 1/65536 of a source pixel.
std::vector<TAxisSpan> AxisSpans(int source, int shown)
{
    std::vector<TAxisSpan> spans(static_cast<size_t>(shown));
    const int64_t step = (int64_t{source} << 16) / shown;
    if (shown >= source) {
        // Larger: the centre of each picture pixel between two source pixels.
        int64_t position = int64_t{0x8000} * source / shown - 0x8000;
        for (TAxisSpan& span : spans) {
            const auto pixel = static_cast<int>(position >> 16);
            span.First = std::max(0, pixel);
            span.FirstWeight = pixel < 0 || pixel >= source - 1 ? 0 : static_cast<int>((position >> 8) & 0xff);
            position += step;
        }
        return spans;
    }
    // Smaller: the first pixel in part, whole ones after it, the last in part; 2^14 in all.
    const int weight = static_cast<int>(((int64_t{shown} << 14) + source - 1) / source);
    int64_t position = 0;
    for (TAxisSpan& span : spans) {
        span.First = static_cast<int>(position >> 16);
        span.FirstWeight = static_cast<int>(((0x10000 - (position & 0xffff)) * weight) >> 16);
        span.Weight = weight;
        int rest = WeightOne - span.FirstWeight;
        for (; rest > weight; rest -= weight) ++span.Middle;
        span.LastWeight = rest;
        // The weights never reach past the last pixel; should rounding say otherwise, the last pixel
        // weighs again rather than a pixel outside.
        span.Middle = std::min(span.Middle, std::max(0, source - 2 - span.First));
        span.Last = std::min(span.First + span.Middle + 1, source - 1) - span.First;
        position += step;
    }
    return spans;
}

struct TChannels {
    uint32_t Red = 0, Green = 0, Blue = 0;

    void Add(QRgb pixel, uint32_t weight)
    {
        Red += qRed(pixel) * weight;
        Green += qGreen(pixel) * weight;
        Blue += qBlue(pixel) * weight;
    }
};

// The weighted sum, 2^14 in all, of the pixels of a span along an axis whose neighbours lie `stride`
// pixels apart.
TChannels SpanSum(const QRgb* first, const TAxisSpan& span, qsizetype stride)
{
    TChannels sum;
    sum.Add(*first, span.FirstWeight);
    TChannels whole;
    const QRgb* pixel = first;
    for (int i = 0; i < span.Middle; ++i) {
        pixel += stride;
        whole.Add(*pixel, 1);
    }
    sum.Red += whole.Red * span.Weight;
    sum.Green += whole.Green * span.Weight;
    sum.Blue += whole.Blue * span.Weight;
    sum.Add(first[span.Last * stride], span.LastWeight);
    return sum;
}

#if defined(__SSE2__)
// The same sum along a row, two pixels at a time: their channels interleaved in 16 bits, each pair
// multiplied by its two weights and added in 32 bits (the sums stay below 2^22). Lanes blue, green,
// red and alpha.
__m128i RowSpanLanes(const QRgb* first, const TAxisSpan& span)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    const auto addPair = [&](QRgb a, QRgb b, int weightA, int weightB) {
        const __m128i bytes =
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)));
        const __m128i weights =
            _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(weightB) << 16) | static_cast<uint32_t>(weightA)));
        sums = _mm_add_epi32(sums, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), weights));
    };
    // First with the last; the whole pixels between them in pairs, an odd one alone.
    addPair(first[0], first[span.Last], span.FirstWeight, span.LastWeight);
    int i = 1;
    for (; i + 1 <= span.Middle; i += 2) addPair(first[i], first[i + 1], span.Weight, span.Weight);
    if (i <= span.Middle) addPair(first[i], 0, span.Weight, 0);
    return sums;
}

TChannels ChannelsOf(__m128i lanes)
{
    alignas(16) uint32_t values[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(values), lanes);
    return {values[2], values[1], values[0]};
}

TChannels RowSpanSum(const QRgb* first, const TAxisSpan& span)
{
    return ChannelsOf(RowSpanLanes(first, span));
}
#else
TChannels RowSpanSum(const QRgb* first, const TAxisSpan& span)
{
    return SpanSum(first, span, 1);
}
#endif

QRgb Opaque(uint32_t red, uint32_t green, uint32_t blue)
{
    return qRgb(static_cast<int>(red), static_cast<int>(green), static_cast<int>(blue));
}

// (a * (256 - f) + b * f) / 256, truncated, for each channel.
QRgb Blend(QRgb a, QRgb b, int fraction)
{
    const auto mix = [fraction](int x, int y) { return (x * (256 - fraction) + y * fraction) >> 8; };
    return qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
}

// Two sums of 2^14 blended by a fraction in 1/256, then brought to 0..255.
QRgb BlendSums(const TChannels& a, const TChannels& b, int fraction)
{
    const auto mix = [fraction](uint32_t x, uint32_t y) { return ((x * (256 - fraction) + y * fraction) >> 8) >> 14; };
    return Opaque(mix(a.Red, b.Red), mix(a.Green, b.Green), mix(a.Blue, b.Blue));
}

class TScaler {
public:
    TScaler(const QImage& source, QImage& picture)
        : FSource(source), FPicture(picture), FColumns(AxisSpans(source.width(), picture.width())),
          FRows(AxisSpans(source.height(), picture.height())), FWiderX(picture.width() >= source.width()),
          FTallerY(picture.height() >= source.height())
    {}

    void ScaleRows(int firstRow, int endRow) const
    {
        for (int y = firstRow; y < endRow; ++y) {
            auto* target = reinterpret_cast<QRgb*>(FPicture.scanLine(y));
            for (int x = 0; x < FPicture.width(); ++x) target[x] = PixelAt(x, y);
        }
    }

private:
    const QRgb* SourceAt(int x, int y) const { return reinterpret_cast<const QRgb*>(FSource.constScanLine(y)) + x; }

    QRgb PixelAt(int x, int y) const
    {
        const TAxisSpan& column = FColumns[static_cast<size_t>(x)];
        const TAxisSpan& row = FRows[static_cast<size_t>(y)];
        const QRgb* first = SourceAt(column.First, row.First);
        const qsizetype line = FSource.bytesPerLine() / 4;
        if (FWiderX && FTallerY) {
            // Between four pixels: down each column first, then across.
            if (row.FirstWeight == 0)
                return column.FirstWeight > 0 ? Blend(first[0], first[1], column.FirstWeight) : first[0] | 0xff000000u;
            const QRgb* below = first + line;
            const QRgb left = Blend(first[0], below[0], row.FirstWeight);
            if (column.FirstWeight == 0) return left;
            return Blend(left, Blend(first[1], below[1], row.FirstWeight), column.FirstWeight);
        }
        if (FWiderX) {
            const TChannels left = SpanSum(first, row, line);
            if (column.FirstWeight == 0) return Opaque(left.Red >> 14, left.Green >> 14, left.Blue >> 14);
            return BlendSums(left, SpanSum(first + 1, row, line), column.FirstWeight);
        }
        if (FTallerY) {
            const TChannels upper = RowSpanSum(first, column);
            if (row.FirstWeight == 0) return Opaque(upper.Red >> 14, upper.Green >> 14, upper.Blue >> 14);
            return BlendSums(upper, RowSpanSum(first + line, column), row.FirstWeight);
        }
        // Smaller both ways: each row's sum along x, in 1/2^10, weighed by the row's part.
#if defined(__SSE2__)
        // The whole rows weigh the same: their sums are added first and weighed once.
        const QRgb* start = first;
        const TChannels top = ChannelsOf(_mm_srli_epi32(RowSpanLanes(start, column), 4));
        __m128i whole = _mm_setzero_si128();
        for (int i = 0; i < row.Middle; ++i)
            whole = _mm_add_epi32(whole, _mm_srli_epi32(RowSpanLanes(start += line, column), 4));
        if (row.First + row.Middle + 1 < FSource.height()) start += line;
        const TChannels middle = ChannelsOf(whole);
        const TChannels bottom = ChannelsOf(_mm_srli_epi32(RowSpanLanes(start, column), 4));
        const auto weighed = [&](uint32_t TChannels::*channel) {
            return (top.*channel * row.FirstWeight + middle.*channel * row.Weight + bottom.*channel * row.LastWeight) >>
                   24;
        };
        return Opaque(weighed(&TChannels::Red), weighed(&TChannels::Green), weighed(&TChannels::Blue));
#else
        TChannels sum;
        const auto addRow = [&](const QRgb* start, uint32_t weight) {
            const TChannels across = RowSpanSum(start, column);
            sum.Red += (across.Red >> 4) * weight;
            sum.Green += (across.Green >> 4) * weight;
            sum.Blue += (across.Blue >> 4) * weight;
        };
        const QRgb* start = first;
        addRow(start, row.FirstWeight);
        for (int i = 0; i < row.Middle; ++i) addRow(start += line, row.Weight);
        if (row.First + row.Middle + 1 < FSource.height()) start += line;
        addRow(start, row.LastWeight);
        return Opaque(sum.Red >> 24, sum.Green >> 24, sum.Blue >> 24);
#endif
    }

    const QImage& FSource;
    QImage& FPicture;
    const std::vector<TAxisSpan> FColumns;
    const std::vector<TAxisSpan> FRows;
    const bool FWiderX;
    const bool FTallerY;
};
}  // namespace

QImage AreaScaled(const QImage& source, int width, int height)
{
    if (source.isNull() || width <= 0 || height <= 0) return QImage();
    const QImage rgb = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    QImage picture(width, height, QImage::Format_RGB32);
    if (rgb.isNull() || picture.isNull()) return QImage();
    try {
        const TScaler scaler(rgb, picture);
        // Each picture row costs about the source cells under it, each some four times what colouring
        // a cell costs: a thread is worth a quarter of the cells that colouring gives one.
        const int64_t cells = int64_t{rgb.width()} * rgb.height() + int64_t{width} * height;
        const int64_t cellsPerRow = std::max<int64_t>(1, cells / height);
        // Chunks of some 8 Ki cells: small enough that a thread woken late leaves no long tail to wait for.
        const int rowsPerChunk = static_cast<int>(std::max<int64_t>(1, (int64_t{1} << 13) / cellsPerRow));
        ShareRows(height, rowsPerChunk, ThreadsForCells(cells * 4),
                  [&scaler](int firstRow, int endRow) { scaler.ScaleRows(firstRow, endRow); });
    } catch (const std::bad_alloc&) {
        return QImage();
    }
    return picture;
}
