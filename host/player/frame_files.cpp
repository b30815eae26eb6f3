#include "host/player/frame_files.h"

#include <QSaveFile>
#include <cstdio>

#include "host/dem/host_error.h"
#include "host/player/png_encoder.h"

std::string FrameFileName(const char* stem, int frame)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s-%04d.png", stem, frame);
    return name;
}

QImage ColourImage(const TFrameImage& image)
{
    QImage colours(image.Width, image.Height, QImage::Format_RGB32);
    for (int row = 0; row < image.Height; ++row)
        std::copy_n(image.Argb.data() + size_t(row) * size_t(image.Width), image.Width,
                    reinterpret_cast<uint32_t*>(colours.scanLine(row)));
    return colours;
}

QImage DepthImage(const TFrameImage& image)
{
    QImage depth(image.Width, image.Height, QImage::Format_Grayscale16);
    for (int row = 0; row < image.Height; ++row)
        std::copy_n(image.Depth.data() + size_t(row) * size_t(image.Width), image.Width,
                    reinterpret_cast<uint16_t*>(depth.scanLine(row)));
    return depth;
}

void WritePng(const QImage& image, const std::string& path)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        throw THostError("cannot write " + path + ": " + file.errorString().toStdString());
    const std::string bytes =
        EncodePng(image.format() == QImage::Format_Grayscale16 ? image : image.convertToFormat(QImage::Format_RGB32));
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.commit())
        throw THostError("cannot write " + path + ": " + file.errorString().toStdString());
}
