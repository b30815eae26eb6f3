#include "host/player/frame_slider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include "host/player/view_layout.h"

TFrameSlider::TFrameSlider() : QSlider(Qt::Horizontal)
{
    setFocusPolicy(Qt::NoFocus);
}

void TFrameSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        const QPoint at = event->position().toPoint();
        if (!handle.contains(at)) {
            // The styles lay the handle along the whole of the slider's width, not only its groove.
            const TSliderTrack track{option.rect.left(), option.rect.width(), handle.width()};
            setValue(minimum() + SliderFrameAt(at.x(), track, maximum() - minimum() + 1));
        }
    }
    // The handle is under the pointer now: the slider's own press takes it up for a drag.
    QSlider::mousePressEvent(event);
}
