#include "chart/xy_graph_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace {
QColor ToColour(TRgb c)
{
    return QColor(c.Red, c.Green, c.Blue);
}

// Far-off points (a height dragged well outside the chart) stay within what the painter handles;
// the plot area's clip hides them anyway.
QPointF ToPoint(const TPixelPoint& p)
{
    constexpr double limit = 1.0e5;
    // Pixel centres, so that a point on column c and row r lights that very pixel.
    return QPointF(std::clamp(p.X, -limit, limit) + 0.5, std::clamp(p.Y, -limit, limit) + 0.5);
}

QPolygonF ToPolygon(const std::vector<TPixelPoint>& pixels)
{
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(pixels.size()));
    for (const TPixelPoint& p : pixels) polygon.append(ToPoint(p));
    return polygon;
}
}  // namespace

TXYGraphWidget::TXYGraphWidget(TXYGraph& graph, QWidget* parent) : QWidget(parent), FModel(graph)
{
    setMouseTracking(true);  // moves are reported without a button as well
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(ChartFont());
    if (FModel.Width() > 0 && FModel.Height() > 0) resize(FModel.Width(), FModel.Height());
    // Guarded, and never undone in the destructor: a dialog's member graph may be destroyed before
    // the child widgets that Qt deletes later, and a graph may also outlive its widget.
    FModel.Changed = [widget = QPointer<TXYGraphWidget>(this)] {
        if (widget) widget->update();
    };
    SyncSize();
}

TXYGraphWidget::~TXYGraphWidget() = default;

QFont TXYGraphWidget::ChartFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(9);
    return font;
}

void TXYGraphWidget::SyncSize()
{
    // A hidden widget gets its resize event only when shown; its size is valid at once.
    FModel.SetSize(width(), height());
}

void TXYGraphWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    SyncSize();
}

void TXYGraphWidget::paintEvent(QPaintEvent*)
{
    SyncSize();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PaintXAxis(painter);
    const TPlotArea area = FModel.PlotArea();
    if (area.Width <= 0 || area.Height <= 0) return;
    painter.setClipRect(QRect(area.Left, area.Top, area.Width, area.Height));
    for (int series : FModel.SeriesNumbers()) PaintSeries(painter, series);
}

void TXYGraphWidget::PaintXAxis(QPainter& painter)
{
    const TPlotArea area = FModel.PlotArea();
    if (area.Width <= 0) return;
    const int axisRow = area.Top + area.Height;  // just below the plot area's last row
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(area.Left, axisRow, area.Right(), axisRow);
    if (FModel.XAxisConsistent()) {
        const double min = FModel.XAxisMin(), max = FModel.XAxisMax(), step = FModel.XAxisStep();
        const double steps = std::round((max - min) / step);
        if (steps >= 1 && steps <= area.Width) {
            for (int k = 0; k <= static_cast<int>(steps); ++k) {
                const int column = static_cast<int>(std::lround(FModel.ColumnOfX(min + k * step)));
                painter.drawLine(column, axisRow + 1, column, axisRow + TXYGraph::XAxisTickLength);
            }
        }
    }
    const int titleTop = axisRow + TXYGraph::XAxisTickLength + 1;
    const int titleHeight = std::max(TXYGraph::XAxisBand - TXYGraph::XAxisTickLength - 1, 1);
    painter.setFont(ChartFont());
    painter.drawText(QRect(area.Left, titleTop, area.Width, titleHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                     QString::fromStdString(FModel.XAxisTitle()));
}

void TXYGraphWidget::PaintSeries(QPainter& painter, int series)
{
    const TSeriesStyle& style = FModel.SeriesStyle(series);
    const std::vector<TPixelPoint> points = FModel.PointPixels(series);
    if (style.LineVisible && points.size() >= 2) {
        painter.setPen(QPen(ToColour(style.LineColour), 0));
        painter.drawPolyline(ToPolygon(points));
    }
    if (style.SplineCurve) {
        const std::vector<TPixelPoint> curve = FModel.CurvePixels(series);
        if (curve.size() >= 2) {
            painter.setPen(QPen(ToColour(style.CurveColour), 0));
            painter.drawPolyline(ToPolygon(curve));
        }
    }
    if (style.Marks) {
        painter.setPen(QPen(ToColour(style.LineColour), 0));
        painter.setBrush(ToColour(style.LineColour));
        for (const TPixelPoint& p : points) painter.drawRect(QRectF(ToPoint(p) - QPointF(2, 2), QSizeF(4, 4)));
        painter.setBrush(Qt::NoBrush);
    }
}

void TXYGraphWidget::mousePressEvent(QMouseEvent* event)
{
    SyncSize();
    const QPoint at = event->position().toPoint();
    if (FHandlers.MouseDown) FHandlers.MouseDown(event->button(), at.x(), at.y());
}

void TXYGraphWidget::mouseMoveEvent(QMouseEvent* event)
{
    SyncSize();
    const QPoint at = event->position().toPoint();
    if (FHandlers.MouseMove) FHandlers.MouseMove(at.x(), at.y());
}

void TXYGraphWidget::mouseReleaseEvent(QMouseEvent* event)
{
    SyncSize();
    const QPoint at = event->position().toPoint();
    if (FHandlers.MouseUp) FHandlers.MouseUp(event->button(), at.x(), at.y());
}
