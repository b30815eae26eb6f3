// The contact sheet of a played script: thumbnails of at most 64 evenly chosen frames, each with its
// frame number, in rows of up to 8.
#pragma once

#include <QImage>
#include <vector>

#include "render/sheet_layout.h"

class TContactSheet {
public:
    // For `frameCount` frames of frameWidth x frameHeight.
    TContactSheet(int frameCount, int frameWidth, int frameHeight);

    const TSheetLayout& Layout() const { return FLayout; }

    // Whether the sheet shows the frame at `position` (0-based in the rendered sequence).
    bool Shows(int position) const;
    // Draws a frame's thumbnail and its number into its tile; frames the sheet does not show are
    // ignored.
    void Add(int position, int frameNumber, const QImage& frame);

    const QImage& Image() const { return FImage; }

private:
    TSheetLayout FLayout;
    QImage FImage;
};
