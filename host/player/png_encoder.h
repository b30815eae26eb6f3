// A PNG encoder for the player's frames: 8-bit RGB or 16-bit grey, every row with the Sub filter and
// deflate at its fastest level. Qt's own writer spends about 60 ms on a 640 x 360 frame; this one
// a few, which is what lets writing the frames keep pace with rendering them. The bytes depend on
// the pixels alone.
#pragma once

#include <QImage>
#include <string>

// `image` must be Format_RGB32 (written as RGB) or Format_Grayscale16 (written as 16-bit grey).
// Throws THostError for any other format.
std::string EncodePng(const QImage& image);
