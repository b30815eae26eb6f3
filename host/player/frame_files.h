// The player's image files: colour frames, depth passes and the contact sheet, as PNG.
#pragma once

#include <QImage>
#include <string>

#include "render/frame_renderer.h"

class TOutputFolder;

// "frame-0042.png", "depth-0042.png": at least four digits of the script's frame number.
std::string FrameFileName(const char* stem, int frame);

// The frame's colours as an RGB image of its own (shares no memory with `image`). Throws THostError
// when there is not enough memory for it.
QImage ColourImage(const TFrameImage& image);

// The frame's colours and its depth pass (16-bit grey) as images over the frame's own pixels, which
// must outlive them.
QImage ColourView(const TFrameImage& image);
QImage DepthView(const TFrameImage& image);

// Writes `image` (RGB32 or 16-bit grey) as the PNG file `name` of `folder`. Throws THostError naming
// the file.
void WritePng(const QImage& image, TOutputFolder& folder, const std::string& name);

// "not enough memory for WHAT of WxH pixels (N MiB)": the message of an image that cannot be had.
std::string NoMemoryFor(const std::string& what, int width, int height, size_t bytesPerPixel);
