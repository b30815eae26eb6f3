// A PNG encoder for the player's frames: 8-bit RGB or 16-bit grey, every row with the Sub filter and
// deflate at its fastest level. Qt's own writer spends about 60 ms on a 640 x 360 frame; this one
// a few, which is what lets writing the frames keep pace with rendering them. The bytes depend on
// the pixels alone. It streams: a row and the deflate state are all it holds, so a frame of 16384 x
// 16384 pixels costs no more memory to write than a small one.
#pragma once

#include <QImage>
#include <cstddef>
#include <functional>
#include <string>

// Receives a file's bytes a piece at a time.
using TByteSink = std::function<void(const char* data, size_t size)>;

// `image` must be Format_RGB32 (written as RGB) or Format_Grayscale16 (written as 16-bit grey); it is
// handed to `sink` piece by piece. Throws THostError for any other format, or when deflate cannot
// have its memory.
void EncodePng(const QImage& image, const TByteSink& sink);

// The same into one string.
std::string EncodePng(const QImage& image);
