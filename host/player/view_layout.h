// The arithmetic of the player window's layout, without a window: where the frame lies in the view,
// which frame a point of the slider stands for, and where a window goes beside another.
#pragma once

#include <QRect>
#include <QSize>

// The largest rectangle of `frame`'s width-to-height ratio that fits in a view of `view`'s size,
// centred, so that bars fill the rest beside it or above and below it. At least 1 x 1.
QRect FittedFrame(QSize view, QSize frame);

// The slider's groove and handle along its axis, in the slider's pixels.
struct TSliderTrack {
    int GrooveStart = 0;
    int GrooveLength = 0;
    int HandleLength = 0;
};

// The frame (0 to count - 1) whose handle is centred nearest `position`: the handle's centre runs from
// half a handle into the groove to half a handle before its end, frames evenly along it.
int SliderFrameAt(int position, const TSliderTrack& track, int count);

// Where a window of `preferred` size (its minimum `minimum`) goes beside `beside` on a screen whose
// free area is `screen`: to its right, else to its left, each as wide as the room there allows down
// to the minimum, top edges level; else below it or above it, where there is more room, as tall as
// that room allows down to the minimum, left edges level; else (a screen with no room for it beside
// `beside`) over the screen's right-hand side. Held within the screen.
QRect PlaceBeside(QRect screen, QRect beside, QSize preferred, QSize minimum);
