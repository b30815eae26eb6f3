// The player window's frame slider: a click on the groove goes to the frame under the pointer (and a
// drag from there carries on), where a plain slider would step a page towards it.
#pragma once

#include <QSlider>

class TFrameSlider : public QSlider {
public:
    TFrameSlider();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
