#include "host/player/png_encoder.h"

#include <cstdint>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "host/dem/host_error.h"

namespace {

void PutBigEndian(std::string& out, uint32_t value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

void PutChunk(std::string& out, const char type[4], const unsigned char* data, size_t size)
{
    PutBigEndian(out, uint32_t(size));
    const size_t start = out.size();
    out.append(type, 4);
    out.append(reinterpret_cast<const char*>(data), size);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), uInt(size + 4));
    PutBigEndian(out, uint32_t(crc));
}

}  // namespace

std::string EncodePng(const QImage& image)
{
    const bool grey = image.format() == QImage::Format_Grayscale16;
    if (!grey && image.format() != QImage::Format_RGB32)
        throw THostError("internal: a PNG frame must be RGB32 or 16-bit grey");
    const int width = image.width(), height = image.height();
    const size_t pixelBytes = grey ? 2 : 3;
    const size_t rowBytes = 1 + size_t(width) * pixelBytes;

    // Filtered rows: each a filter byte (1, Sub) then the differences from the pixel to the left.
    std::vector<unsigned char> raw(rowBytes * size_t(height));
    std::vector<unsigned char> row(rowBytes - 1);
    for (int y = 0; y < height; ++y) {
        if (grey) {
            const auto* pixels = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                row[size_t(x) * 2] = uint8_t(pixels[x] >> 8);
                row[size_t(x) * 2 + 1] = uint8_t(pixels[x]);
            }
        } else {
            const auto* pixels = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                row[size_t(x) * 3] = uint8_t(pixels[x] >> 16);
                row[size_t(x) * 3 + 1] = uint8_t(pixels[x] >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(pixels[x]);
            }
        }
        unsigned char* out = raw.data() + rowBytes * size_t(y);
        out[0] = 1;
        for (size_t i = 0; i < row.size(); ++i)
            out[1 + i] = uint8_t(row[i] - (i >= pixelBytes ? row[i - pixelBytes] : 0));
    }

    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_BEST_SPEED) != Z_OK)
        throw THostError("internal: a frame could not be compressed");

    std::string png("\x89PNG\r\n\x1a\n", 8);
    unsigned char header[13];
    const uint32_t size[2] = {uint32_t(width), uint32_t(height)};
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b) header[i * 4 + b] = uint8_t(size[i] >> (24 - 8 * b));
    header[8] = grey ? 16 : 8;                 // bit depth
    header[9] = grey ? 0 : 2;                  // colour type: grey, or RGB
    header[10] = header[11] = header[12] = 0;  // deflate, adaptive filtering, no interlace
    PutChunk(png, "IHDR", header, sizeof header);
    PutChunk(png, "IDAT", packed.data(), packedSize);
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}
