// The player's frame slider on Qt's offscreen platform: a click on the groove goes to the frame whose
// handle the style draws under the pointer, not a page towards it, and a press on the handle leaves
// it where it is.
#include "host/player/frame_slider.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <gtest/gtest.h>

#include "offscreen_application.h"

namespace {

class TProbedSlider : public TFrameSlider {
public:
    // The centre of the handle as the style draws it at `value`.
    QPoint HandleCentreAt(int value)
    {
        const int kept = this->value();
        setValue(value);
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QPoint centre =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this).center();
        setValue(kept);
        return centre;
    }
    void Click(QPoint at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(this, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(this, &release);
    }
};

TEST(FrameSlider, ClickGoesToTheFrameUnderThePointer)
{
    NeedOffscreenApplication();
    for (const int width : {150, 413, 1200}) {
        TProbedSlider slider;
        slider.setRange(0, 60);
        slider.resize(width, 22);
        slider.ensurePolished();
        for (const int frame : {0, 1, 7, 30, 45, 59, 60}) {
            const QPoint at = slider.HandleCentreAt(frame);
            // Start far from the frame, so that a page step could not land on it.
            slider.setValue(frame < 30 ? 60 : 0);
            slider.Click(at);
            EXPECT_EQ(slider.value(), frame) << "a click at x " << at.x() << " of " << width;
        }
    }
}

TEST(FrameSlider, PressOnTheHandleLeavesItThere)
{
    NeedOffscreenApplication();
    TProbedSlider slider;
    slider.setRange(0, 720);
    slider.resize(500, 22);
    slider.ensurePolished();
    slider.setValue(300);
    // Off the handle's centre but on the handle: a drag starts, the frame stays.
    slider.Click(slider.HandleCentreAt(300) + QPoint(3, 0));
    EXPECT_EQ(slider.value(), 300);
}

}  // namespace
