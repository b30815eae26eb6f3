/*
 * Names, copies, wraps and encodes rendered frames for storage as PNG files. The two views only
 * point at the frame's buffers, so these must not be resized while a view is in use. Encoded bytes
 * pass through a sink into the output folder.
 */
#include "host/player/frame_files.h"

#include <cstdio>

#include "host/kit/host_error.h"
#include "host/player/play_output.h"
#include "host/player/png_encoder.h"

std::string FrameFileName(const char* stem, int frame)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s-%04d.png", stem, frame);
    return name;
}

std::string NoMemoryFor(const std::string& what, int width, int height, size_t bytesPerPixel)
{
    // Computed in double so that no integer product can overflow: 16384 x 16384 at 4 bytes gives
    // 1024 MiB.
    const double mebibytes = double(width) * double(height) * double(bytesPerPixel) / double(1 << 20);
    char size[64];
    std::snprintf(size, sizeof size, "%dx%d pixels (%.0f MiB)", width, height, mebibytes);
    return "not enough memory for " + what + " of " + size;
}

QImage ColourImage(const TFrameImage& image)
{
    QImage colours(image.Width, image.Height, QImage::Format_RGB32);
    if (colours.isNull()) throw THostError(NoMemoryFor("a frame", image.Width, image.Height, 4));
    for (int row = 0; row < image.Height; ++row)
        std::copy_n(image.Argb.data() + size_t(row) * size_t(image.Width), image.Width,
                    reinterpret_cast<uint32_t*>(colours.scanLine(row)));
    return colours;
}

QImage ColourView(const TFrameImage& image)
{
    return QImage(reinterpret_cast<const uchar*>(image.Argb.data()), image.Width, image.Height,
                  qsizetype(image.Width) * 4, QImage::Format_RGB32);
}

QImage DepthView(const TFrameImage& image)
{
    // The explicit stride matters at odd widths: 5 pixels take 10 bytes here, while QImage's
    // default would pad the row to 12.
    return QImage(reinterpret_cast<const uchar*>(image.Depth.data()), image.Width, image.Height,
                  qsizetype(image.Width) * 2, QImage::Format_Grayscale16);
}

void WritePng(const QImage& image, TOutputFolder& folder, const std::string& name)
{
    folder.Write(name, [&image](const TByteSink& sink) { EncodePng(image, sink); });
}
