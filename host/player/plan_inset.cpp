/*
 * Draws the terrain's height map once into a small image, then paints the camera track and the
 * current frame's marker over it at each repaint. The constructor makes the image and fixes the
 * widget's size from it; SetCurrent only stores an index and asks for a repaint. The terrain and
 * the frames are held by reference, so both must outlive the widget.
 */
#include "host/player/plan_inset.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <algorithm>
#include <cmath>

#include "grid/height_ramp.h"
#include "grid/plan_mapping.h"

QImage PlanImage(const THostTerrain& terrain, int longSide)
{
    // Capped at 1 below, so a small terrain is not enlarged: 4000 x 1000 cells at 200 give 0.05
    // and 200 x 50 pixels, while 100 x 50 cells stay 100 x 50.
    const double scale = double(longSide) / std::max(terrain.Width, terrain.Depth);
    const int width = std::max(1, int(std::lround(terrain.Width * std::min(1.0, scale))));
    const int height = std::max(1, int(std::lround(terrain.Depth * std::min(1.0, scale))));
    const THeightRamp ramp(int32_t(std::nearbyint(terrain.MinElevation)),
                           int32_t(std::nearbyint(terrain.MaxElevation)));
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // With 1000 rows in 50 pixels, y = 0 reads row 10 and y = 49 row 990.
        const int64_t row = std::min<int64_t>(terrain.Depth - 1, int64_t((y + 0.5) * terrain.Depth / height));
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int64_t column = std::min<int64_t>(terrain.Width - 1, int64_t((x + 0.5) * terrain.Width / width));
            line[x] = ramp.Argb(THeightRamp::ElevationOf(terrain.Heights.get()[row * terrain.Width + column]));
        }
    }
    return image;
}

TPlanInset::TPlanInset(const THostTerrain& terrain, const std::vector<TScriptFrame>& frames, QWidget* parent)
    : QWidget(parent), FTerrain(terrain), FFrames(frames), FPlan(PlanImage(terrain, 200))
{
    setFixedSize(sizeHint());
}

QSize TPlanInset::sizeHint() const
{
    // Unlike PlanImage this also enlarges: a 100 x 50 plan is shown at 200 x 100.
    const double scale = 200.0 / std::max(FPlan.width(), FPlan.height());
    return {int(std::lround(FPlan.width() * scale)), int(std::lround(FPlan.height() * scale))};
}

void TPlanInset::SetCurrent(int index)
{
    FCurrent = index;
    update();
}

void TPlanInset::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(rect(), FPlan);
    painter.setRenderHint(QPainter::Antialiasing);
    const TPlanMapping plan(FTerrain.GridView(), {width(), height()});
    auto at = [&](double x, double z) {
        const TPlanXZ p = plan.WorldToPlan(x, z);
        return QPointF(p.X, p.Z);
    };
    QPainterPath track;
    for (size_t i = 0; i < FFrames.size(); ++i) {
        const QPointF p = at(FFrames[i].CameraX, FFrames[i].CameraZ);
        if (i == 0)
            track.moveTo(p);
        else
            track.lineTo(p);
    }
    painter.setPen(QPen(QColor(128, 0, 128), 1.5));  // the camera path's purple, as in the dialog
    painter.drawPath(track);
    if (FFrames.empty()) return;
    // An index outside the frames shows the nearest one; the return above keeps the upper bound
    // from being -1.
    const TScriptFrame& frame = FFrames[size_t(std::clamp(FCurrent, 0, int(FFrames.size()) - 1))];
    const QPointF camera = at(frame.CameraX, frame.CameraZ);
    const QPointF target = at(frame.TargetX, frame.TargetZ);
    // The marker, with a short line the way the camera looks.
    QPointF look = target - camera;
    const double length = std::hypot(look.x(), look.y());
    // The line is 14 pixels long however far the target is. A target straight above or below the
    // camera has no direction in plan, and its zero length must not be divided by.
    if (length > 0) look *= 14 / length;
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(camera, camera + look);
    painter.setBrush(QColor(255, 0, 255));
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawEllipse(camera, 4.5, 4.5);
}
