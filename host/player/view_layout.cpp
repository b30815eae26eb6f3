/*
 * Stateless arithmetic on pixel rectangles, where QRect's right() and bottom() name the last pixel
 * inside, so the code adds 1 to them to get the edge just past it.
 */
#include "host/player/view_layout.h"

#include <algorithm>
#include <cmath>

QRect FittedFrame(QSize view, QSize frame)
{
    // Sizes below 1 count as 1, so an empty view or frame cannot lead to a division by zero.
    const int viewWidth = std::max(1, view.width()), viewHeight = std::max(1, view.height());
    const int64_t frameWidth = std::max(1, frame.width()), frameHeight = std::max(1, frame.height());
    int width = viewWidth, height = viewHeight;
    // Compared in whole numbers, so that a view of exactly the frame's ratio gets no bar at all.
    if (int64_t(viewWidth) * frameHeight > int64_t(viewHeight) * frameWidth)
        width = std::max(1, int(std::lround(double(viewHeight) * double(frameWidth) / double(frameHeight))));
    else
        height = std::max(1, int(std::lround(double(viewWidth) * double(frameHeight) / double(frameWidth))));
    // A 640 x 360 frame in a 1000 x 500 view gets width 889 (500 * 640 / 360 rounded) and starts
    // at x 55; the odd pixel of the 111 left over goes to the right.
    return {(viewWidth - width) / 2, (viewHeight - height) / 2, width, height};
}

int SliderFrameAt(int position, const TSliderTrack& track, int count)
{
    const int span = track.GrooveLength - track.HandleLength;
    // A single frame, or a handle as long as its groove, leaves nothing to choose between and
    // would make the span below useless as a divisor.
    if (count <= 1 || span <= 0) return 0;
    const double along = position - track.GrooveStart - track.HandleLength / 2.0;
    // With a groove of 110 from 0, a handle of 10 and 11 frames, position 57 is 52 along a span of
    // 100, which rounds to frame 5.
    const int frame = int(std::lround(along * (count - 1) / span));
    return std::clamp(frame, 0, count - 1);
}

QRect PlaceBeside(QRect screen, QRect beside, QSize preferred, QSize minimum)
{
    constexpr int gap = 8;
    const int height = std::min(preferred.height(), screen.height());
    // Level with `beside` unless that would run off the bottom: on a screen of rows 0 to 1079, a
    // height of 600 beside a top of 700 starts at 480.
    const int top = std::clamp(beside.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - height));
    const int right = screen.right() + 1 - (beside.right() + 1 + gap);  // room to the right of `beside`
    const int left = beside.left() - gap - screen.left();
    if (right >= minimum.width()) return {beside.right() + 1 + gap, top, std::min(preferred.width(), right), height};
    if (left >= minimum.width()) {
        const int width = std::min(preferred.width(), left);
        return {beside.left() - gap - width, top, width, height};
    }
    // Too narrow beside it: below or above it, where there is more room, left edges level.
    const int width = std::min(preferred.width(), screen.width());
    const int x = std::clamp(beside.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - width));
    const int below = screen.bottom() + 1 - (beside.bottom() + 1 + gap);
    const int above = beside.top() - gap - screen.top();
    if (std::max(below, above) >= minimum.height()) {
        if (below >= above) return {x, beside.bottom() + 1 + gap, width, std::min(preferred.height(), below)};
        const int tall = std::min(preferred.height(), above);
        return {x, beside.top() - gap - tall, width, tall};
    }
    return {screen.right() + 1 - width, top, width, height};
}
