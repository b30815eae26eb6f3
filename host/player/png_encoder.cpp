/*
 * Writes an image as a PNG, piece by piece, to a sink. Each row is turned into PNG byte order,
 * filtered and fed to a single zlib stream, whose output leaves as an IDAT chunk whenever the
 * buffer is full. Memory beyond the image therefore stays at two rows, one chunk and zlib's own
 * state. The overload without a sink gathers the same pieces in a string.
 */
#include "host/player/png_encoder.h"

#include <cstdint>
#include <vector>
#include <zlib.h>

#include "host/kit/host_error.h"

namespace {

// The compressed bytes of one IDAT chunk.
constexpr size_t ChunkBytes = size_t(256) << 10;

void PutBigEndian(unsigned char* out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

void PutChunk(const TByteSink& sink, const char type[4], const unsigned char* data, size_t size)
{
    unsigned char head[8];
    PutBigEndian(head, uint32_t(size));
    std::copy_n(type, 4, head + 4);
    // The checksum covers the type and the data but not the length, so it starts at the fifth byte
    // of the head.
    uLong crc = crc32(0, head + 4, 4);
    if (size > 0) crc = crc32(crc, data, uInt(size));
    unsigned char tail[4];
    PutBigEndian(tail, uint32_t(crc));
    sink(reinterpret_cast<const char*>(head), sizeof head);
    if (size > 0) sink(reinterpret_cast<const char*>(data), size);
    sink(reinterpret_cast<const char*>(tail), sizeof tail);
}

// Deflate's state, ended on every way out.
class TDeflate {
public:
    TDeflate()
    {
        if (deflateInit(&Stream, Z_BEST_SPEED) != Z_OK) throw THostError("not enough memory to compress a frame");
    }
    ~TDeflate() { deflateEnd(&Stream); }
    // zlib's state points back to its z_stream, and a copy would be ended twice.
    TDeflate(const TDeflate&) = delete;
    TDeflate& operator=(const TDeflate&) = delete;
    // Zeroed, so that deflateInit finds null allocators and uses zlib's own.
    z_stream Stream{};
};

}  // namespace

void EncodePng(const QImage& image, const TByteSink& sink)
{
    const bool grey = image.format() == QImage::Format_Grayscale16;
    // Checked before the first write, so a refused image leaves the sink untouched.
    if (!grey && image.format() != QImage::Format_RGB32)
        throw THostError("internal: a PNG frame must be RGB32 or 16-bit grey");
    const int width = image.width(), height = image.height();
    const size_t pixelBytes = grey ? 2 : 3;
    // One byte for the filter type, then the pixels: 5761 bytes for 1920 RGB pixels, 3841 for
    // grey.
    const size_t rowBytes = 1 + size_t(width) * pixelBytes;

    std::vector<unsigned char> row(rowBytes - 1), filtered(rowBytes), packed(ChunkBytes);
    TDeflate deflater;
    z_stream& stream = deflater.Stream;

    sink("\x89PNG\r\n\x1a\n", 8);
    unsigned char header[13];
    PutBigEndian(header, uint32_t(width));
    PutBigEndian(header + 4, uint32_t(height));
    header[8] = grey ? 16 : 8;                 // bit depth
    header[9] = grey ? 0 : 2;                  // colour type: grey, or RGB
    header[10] = header[11] = header[12] = 0;  // deflate, adaptive filtering, no interlace
    PutChunk(sink, "IHDR", header, sizeof header);

    stream.next_out = packed.data();
    stream.avail_out = uInt(packed.size());
    for (int y = 0; y < height; ++y) {
        if (grey) {
            const auto* pixels = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                // PNG stores 16-bit samples with the high byte first, whatever the machine's
                // order.
                row[size_t(x) * 2] = uint8_t(pixels[x] >> 8);
                row[size_t(x) * 2 + 1] = uint8_t(pixels[x]);
            }
        } else {
            const auto* pixels = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                // RGB32 holds red, green and blue from bit 16 down; the unused top byte is
                // dropped.
                row[size_t(x) * 3] = uint8_t(pixels[x] >> 16);
                row[size_t(x) * 3 + 1] = uint8_t(pixels[x] >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(pixels[x]);
            }
        }
        // Filter Sub: each byte less the byte of the pixel to its left.
        filtered[0] = 1;
        // Differences wrap modulo 256: 203 after 200 gives 3, and 10 after 12 gives 254. They are
        // taken from the unfiltered row, hence the second buffer.
        for (size_t i = 0; i < row.size(); ++i)
            filtered[1 + i] = uint8_t(row[i] - (i >= pixelBytes ? row[i - pixelBytes] : 0));

        const bool last = y + 1 == height;
        stream.next_in = filtered.data();
        stream.avail_in = uInt(filtered.size());
        // A row is done when its input is used up, the last one only when zlib reports the end of
        // the stream.
        for (;;) {
            const int result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            // Z_BUF_ERROR is let through: it only means no progress was possible, as when the
            // buffer filled just as the row ran out.
            if (result == Z_STREAM_ERROR) throw THostError("internal: a frame could not be compressed");
            if (stream.avail_out == 0) {
                PutChunk(sink, "IDAT", packed.data(), packed.size());
                stream.next_out = packed.data();
                stream.avail_out = uInt(packed.size());
                // A full buffer may mean more output is waiting, so deflate is called again before
                // the row counts as done.
                continue;
            }
            if (last ? result == Z_STREAM_END : stream.avail_in == 0) break;
        }
    }
    // The remainder: 600 KiB of compressed data makes two chunks of 256 KiB and this one of 88.
    if (const size_t used = packed.size() - stream.avail_out; used > 0) PutChunk(sink, "IDAT", packed.data(), used);
    PutChunk(sink, "IEND", nullptr, 0);
}

std::string EncodePng(const QImage& image)
{
    std::string png;
    EncodePng(image, [&png](const char* data, size_t size) { png.append(data, size); });
    return png;
}
