// The plan view's own picture: the height map underneath, the editable overlay drawn by inverting
// pixels, and the generated curves drawn in copy mode on top.
#pragma once

#include <QImage>
#include <QRect>

#include "dialog/plan_canvas.h"

class TPlanImage : public TPlanCanvas {
public:
    // A black picture of the given size until a map is set.
    explicit TPlanImage(int width = 0, int height = 0);

    // The height map scaled to the plan view; the picture takes its size and shows it bare.
    void SetMap(const QImage& map);
    // Back to the bare map: the overlay and the curves are gone.
    void RestoreMap();
    const QImage& Image() const { return FPicture; }
    int Width() const { return FPicture.width(); }
    int Height() const { return FPicture.height(); }

    // The pixels changed since the last call (empty when none), so that the widget repaints no more.
    QRect TakeDirtyRect();

    void InvertLine(int x0, int y0, int x1, int y1) override;
    void InvertFrame(int left, int top, int right, int bottom) override;

    void SetPen(TRgb colour, int width) override;
    void SetPenWidth(int width) override;
    int PenWidth() const override { return FPenW; }
    TRgb PenColour() const override { return FPenC; }
    void DrawLine(int x0, int y0, int x1, int y1) override;
    void DrawEllipse(int x0, int y0, int x1, int y1) override;

private:
    void InvertPixel(int x, int y);
    void InvertRow(int y, int fromX, int toX);     // inclusive
    void InvertColumn(int x, int fromY, int toY);  // inclusive
    // Marks the box with the given corners, grown by `margin` on every side, as changed.
    void MarkDirty(int x0, int y0, int x1, int y1, int margin);

    QImage FMap;
    QImage FPicture;
    QRect FDirty;
    TRgb FPenC{0, 0, 0};
    int FPenW = 1;
};
