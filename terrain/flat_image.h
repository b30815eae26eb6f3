// TFlatImage: the terrain grid as a colour map, one pixel per cell in an off-screen bitmap,
// stretched over the control, which takes the grid's proportions.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QWidget>

class TFlatImage : public QWidget {
    Q_OBJECT
public:
    explicit TFlatImage(QWidget* owner = nullptr);
    ~TFlatImage() override;

    // Properties that read and write their fields directly: setting one neither refits nor repaints.
    int MinHeight() const { return FMinHeight; }
    void SetMinHeight(int value) { FMinHeight = value; }
    int MaxHeight() const { return FMaxHeight; }
    void SetMaxHeight(int value) { FMaxHeight = value; }
    int FixSide() const { return FFixSide; }
    void SetFixSide(int value) { FFixSide = value; }

    // Sizes the off-screen bitmap to the grid (x columns, y rows) and fits the control about its
    // present centre: the longer side becomes FixSide, the shorter follows the grid's aspect ratio.
    // A grid whose bitmap cannot be had (a side beyond QImage's limit, or no memory) gets a bitmap of
    // its proportions sampled down, each pixel showing the cell under its centre; when not even that
    // can be had, the bitmap stays empty (OffscreenBitmap().isNull()).
    virtual void SetGridSize(QPoint gridSize);
    // Colours the cell's pixel of the off-screen bitmap; cells outside it change nothing.
    virtual void PlotHeight(QPoint cell, int elevation);
    // Stretches the off-screen bitmap over the control's picture, which the control shows from then on:
    // an area average (AreaScaled), on several threads, or on the calling thread alone when the system
    // starts none.
    virtual void DrawMap();

    // PlotHeight for every cell of a row-major grid of width x depth singles, each elevation rounded
    // half to even: the same colours, produced from a table in bands of rows on several threads (the
    // calling thread alone when the system starts none), all joined before it returns.
    void PlotGrid(const float* heights, int width, int depth);

    const QImage& OffscreenBitmap() const { return FBitmap; }
    // Whether the bitmap is smaller than the grid, sampled down.
    bool Sampled() const;
    const QImage& Picture() const { return FPicture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FBitmap;
    QSize FGrid;  // the grid's size, which the bitmap has unless it is sampled down
    QImage FPicture;
    int FMinHeight = 0;
    int FMaxHeight = 1000;
    int FFixSide = 200;
};
