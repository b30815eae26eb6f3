// Qt's pointer events in the editors' terms.
#include "dialog/pointer_events.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// A button outside the editors' three, and no button at all, must come back as an empty optional,
// not as one of the three.
TEST(PointerEvents, ButtonOf)
{
    const struct {
        Qt::MouseButton Qt;
        std::optional<TMouseButton> Editors;
    } cases[] = {
        {Qt::LeftButton, TMouseButton::Left},
        {Qt::RightButton, TMouseButton::Right},
        {Qt::MiddleButton, TMouseButton::Middle},
        {Qt::BackButton, std::nullopt},
        {Qt::NoButton, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ButtonOf(c.Qt), c.Editors) << c.Qt;
}

TEST(PointerEvents, ShiftStateOfTakesTheKeysAndTheButtonsHeld)
{
    // A move has no button of its own, so Left and Middle can come only from the buttons held.
    const QMouseEvent event(QEvent::MouseMove, QPointF(3, 4), QPointF(3, 4), Qt::NoButton,
                            Qt::LeftButton | Qt::MiddleButton, Qt::ShiftModifier | Qt::ControlModifier);
    const TShiftState state = ShiftStateOf(event, true);
    EXPECT_TRUE(state.Shift);
    EXPECT_FALSE(state.Alt);
    EXPECT_TRUE(state.Ctrl);
    EXPECT_TRUE(state.Left);
    EXPECT_FALSE(state.Right);
    EXPECT_TRUE(state.Middle);
    EXPECT_TRUE(state.Double);
    // The same event gives both answers: Double follows the argument alone.
    EXPECT_FALSE(ShiftStateOf(event, false).Double);
}

}  // namespace
