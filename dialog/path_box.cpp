#include "dialog/path_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <optional>

#include "dialog/path_model.h"
#include "dialog/plan_image.h"
#include "dialog/pointer_events.h"

namespace {
// The pixel the pointer lies in: Qt may report fractions on scaled screens, which are cut off.
QPoint PixelUnderPointer(const QMouseEvent& event)
{
    const QPointF p = event.position();
    return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}
}  // namespace

TPathBox::TPathBox(TPlanImage& image, QWidget* parent) : QWidget(parent), FImage(image)
{
    // Not marked opaque: Qt would then leave it out when the dialog under it is repainted, and the
    // dialog's repaint is what shows the plan view freshly painted before new curves are drawn.
    setObjectName("PathBox");
}

TPathBox::TPathBox(TPlanImage& image, TPathModel& model, QWidget* parent) : TPathBox(image, parent)
{
    TPathBoxHandlers handlers;
    handlers.MouseDown = [&model](TMouseButton button, const TShiftState& state, int X, int Y) {
        model.PathBoxMouseDown(button, state, X, Y);
    };
    handlers.MouseMove = [&model](const TShiftState&, int X, int Y) { model.PathBoxMouseMove(X, Y); };
    handlers.MouseUp = [&model](TMouseButton, const TShiftState&, int, int) { model.PathBoxMouseUp(); };
    SetHandlers(std::move(handlers));
}

QSize TPathBox::sizeHint() const
{
    return FImage.Image().size();
}

void TPathBox::UpdateChanged()
{
    const QRect changed = FImage.TakeDirtyRect();
    if (!changed.isEmpty()) update(changed);
}

void TPathBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area.topLeft(), FImage.Image(), area);
}

void TPathBox::Press(QMouseEvent* event, bool isDouble)
{
    const auto button = ButtonOf(event->button());
    if (!button) return event->ignore();
    const QPoint at = PixelUnderPointer(*event);
    if (FHandlers.MouseDown) FHandlers.MouseDown(*button, ShiftStateOf(*event, isDouble), at.x(), at.y());
    UpdateChanged();
}

void TPathBox::mousePressEvent(QMouseEvent* event)
{
    Press(event, false);
}

void TPathBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    Press(event, true);  // the second press of a double-click
}

void TPathBox::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = PixelUnderPointer(*event);
    if (FHandlers.MouseMove) FHandlers.MouseMove(ShiftStateOf(*event, false), at.x(), at.y());
    UpdateChanged();
}

void TPathBox::mouseReleaseEvent(QMouseEvent* event)
{
    const auto button = ButtonOf(event->button());
    if (!button) return event->ignore();
    const QPoint at = PixelUnderPointer(*event);
    if (FHandlers.MouseUp) FHandlers.MouseUp(*button, ShiftStateOf(*event, false), at.x(), at.y());
    UpdateChanged();
}
