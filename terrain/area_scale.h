// The map's picture scaled from its bitmap: each picture pixel the average of the bitmap's area under
// it when the picture is smaller, bilinear when it is larger, in fixed point exactly as the toolkit's
// smooth scaling of an RGB32 image works. The rows are shared among threads, and the calling thread
// does them alone when no thread can be started, where the toolkit's own scaling would wait for ever
// on a pool thread that never comes.
#pragma once

#include <QImage>

// `source` scaled to width x height as an RGB32 image; null when the picture cannot be had (no
// memory) or a size is empty.
QImage AreaScaled(const QImage& source, int width, int height);
