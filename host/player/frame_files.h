// The player's image files: colour frames, depth passes and the contact sheet, as PNG.
#pragma once

#include <QImage>
#include <string>

#include "render/frame_renderer.h"

// "frame-0042.png", "depth-0042.png": at least four digits of the script's frame number.
std::string FrameFileName(const char* stem, int frame);

// The frame's colours as an RGB image (shares no memory with `image`).
QImage ColourImage(const TFrameImage& image);
// The depth pass as a 16-bit grey image.
QImage DepthImage(const TFrameImage& image);

// Writes `image` (RGB32 or 16-bit grey) as PNG to `path` through a temporary file renamed over it, so a reader never sees a
// half-written frame. Throws THostError naming the file.
void WritePng(const QImage& image, const std::string& path);
