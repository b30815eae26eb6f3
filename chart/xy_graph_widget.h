// A widget that paints a TXYGraph and forwards its mouse events.
//
// The widget follows its model: it repaints after every change (TXYGraph::Changed) and keeps the
// model's size equal to its own (at construction, on resize and before each paint or mouse event),
// so that the model's hit tests and pixel conversions use the widget's pixels. A model sized before
// the widget is made gives the widget its size. Presses, moves and releases reach the owner through
// the handlers it sets, with Qt's button and the position in widget pixels; moves are reported with
// or without a button held.
#pragma once

#include <QWidget>
#include <functional>

class QPainter;

#include "chart/xy_graph.h"

// What the chart tells its owner, in widget pixels.
struct TXYGraphHandlers {
    std::function<void(Qt::MouseButton, int X, int Y)> MouseDown;
    std::function<void(int X, int Y)> MouseMove;
    std::function<void(Qt::MouseButton, int X, int Y)> MouseUp;
};

class TXYGraphWidget : public QWidget {
    Q_OBJECT
public:
    // The widget takes over graph.Changed. The graph must outlive every paint and mouse event of the
    // widget; it may be destroyed before the widget itself (as a dialog's member, while Qt deletes
    // the dialog's children afterwards) or after it (its notice then does nothing).
    explicit TXYGraphWidget(TXYGraph& graph, QWidget* parent = nullptr);
    ~TXYGraphWidget() override;

    TXYGraph& Graph() { return FModel; }

    // Replaces the receivers of the events (e.g. to wrap them in the dialog's error handling).
    void SetHandlers(TXYGraphHandlers handlers) { FHandlers = std::move(handlers); }

    // The text font: "Arial", 9 pixels high.
    static QFont ChartFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SyncSize();
    void PaintXAxis(QPainter& painter);
    void PaintSeries(QPainter& painter, int series);

    TXYGraph& FModel;
    TXYGraphHandlers FHandlers;
};
