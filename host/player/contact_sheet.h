// The contact sheet of a played script: thumbnails of at most 64 evenly chosen frames, each with its
// frame number, in rows of up to 8.
#pragma once

#include <QImage>
#include <mutex>
#include <vector>

#include "render/sheet_layout.h"

class TContactSheet {
public:
    // For `frameCount` frames of frameWidth x frameHeight. Throws THostError when there is not enough
    // memory for the sheet.
    TContactSheet(int frameCount, int frameWidth, int frameHeight);

    const TSheetLayout& Layout() const { return FLayout; }

    // Whether the sheet shows the frame at `position` (0-based in the rendered sequence).
    bool Shows(int position) const;
    // Draws a frame's thumbnail (RGB32) into its tile and keeps its number for the label; frames the
    // sheet does not show are ignored. Threads may add frames at once. Throws THostError when there is
    // not enough memory for the thumbnail.
    void Add(int position, int frameNumber, const QImage& frame);

    // The sheet with the numbers of the frames added drawn on their tiles. Text is drawn here, on the
    // calling thread, since Qt loads a thread's fonts on the first text it draws: the thread that
    // loaded them (LoadLabelFont) draws every label, and no thread that adds frames loads them again.
    const QImage& Labelled();

private:
    TSheetLayout FLayout;
    std::mutex FDrawing;  // one tile drawn at a time
    QImage FImage;
    std::vector<int> FNumbers;  // each tile's frame number once added, until its label is drawn; else -1
};

// Loads the font database and the labels' glyphs, which take memory of their own, by drawing every
// digit as a label of `layout` is drawn: a run does it before it plans its memory, so that the plan
// counts what the fonts took.
void LoadLabelFont(const TSheetLayout& layout);

// `frame` (RGB32) shrunk (or grown) to width x height, each pixel the mean of the frame's pixels it
// covers. Our own arithmetic, one thread: Qt's smooth scaling waits for threads of its own, which a
// run short of memory or processes may never get. A null image when there is no memory for it.
QImage AveragedImage(const QImage& frame, int width, int height);
