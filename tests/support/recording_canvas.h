// A plan-view canvas that records what is drawn on it, for tests of generation without pixels.
#pragma once

#include <vector>

#include "dialog/plan_canvas.h"

class RecordingCanvas : public TPlanCanvas {
public:
    struct Figure {
        enum Kind { InvertedLine, InvertedFrame, Line, Ellipse } What;
        int X0, Y0, X1, Y1;
        TRgb Colour;  // pen colour (copy mode only)
        int Width;    // pen width (copy mode only)
    };
    std::vector<Figure> Figures;
    TRgb Colour{0, 0, 0};
    int Width = 1;

    void InvertLine(int x0, int y0, int x1, int y1) override
    {
        Figures.push_back({Figure::InvertedLine, x0, y0, x1, y1, Colour, Width});
    }
    void InvertFrame(int l, int t, int r, int b) override
    {
        Figures.push_back({Figure::InvertedFrame, l, t, r, b, Colour, Width});
    }
    void SetPen(TRgb colour, int width) override
    {
        Colour = colour;
        Width = width;
    }
    void SetPenWidth(int width) override { Width = width; }
    int PenWidth() const override { return Width; }
    TRgb PenColour() const override { return Colour; }
    void DrawLine(int x0, int y0, int x1, int y1) override
    {
        Figures.push_back({Figure::Line, x0, y0, x1, y1, Colour, Width});
    }
    void DrawEllipse(int x0, int y0, int x1, int y1) override
    {
        Figures.push_back({Figure::Ellipse, x0, y0, x1, y1, Colour, Width});
    }
};
