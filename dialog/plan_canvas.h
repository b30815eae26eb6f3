// The drawing surface of the plan view, as the path editor and the generators see it.
#pragma once

#include "util/rgb.h"

// Two drawing modes share one surface:
//  - invert mode (the editable overlay): every covered pixel is replaced by its bitwise complement,
//    so drawing the same figure twice restores the picture exactly; pen colour and width play no part;
//  - copy mode (generated curves): lines and ellipse outlines in the standing pen's colour and width.
// Coordinates are integer plan-view pixels; pixels outside the surface are skipped.
class TPlanCanvas {
public:
    virtual ~TPlanCanvas() = default;

    // A line covering the same pixels whichever end it starts from, both end pixels included; a line
    // whose two ends are the same pixel covers none.
    virtual void InvertLine(int x0, int y0, int x1, int y1) = 0;
    // The outline of the rectangle with corners (left, top) and (right, bottom), far edges excluded:
    // columns left..right-1 and rows top..bottom-1.
    virtual void InvertFrame(int left, int top, int right, int bottom) = 0;

    virtual void SetPen(TRgb colour, int width) = 0;
    virtual void SetPenWidth(int width) = 0;
    virtual int PenWidth() const = 0;
    virtual TRgb PenColour() const = 0;
    virtual void DrawLine(int x0, int y0, int x1, int y1) = 0;
    // Outline of the ellipse inscribed in the box with the given corners (not filled).
    virtual void DrawEllipse(int x0, int y0, int x1, int y1) = 0;
};
