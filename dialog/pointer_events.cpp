/*
 * Translates Qt's mouse buttons and event state into the plain types that the dialog's editors
 * take.
 */
#include "dialog/pointer_events.h"

#include <QMouseEvent>

std::optional<TMouseButton> ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return TMouseButton::Left;
    case Qt::RightButton: return TMouseButton::Right;
    case Qt::MiddleButton: return TMouseButton::Middle;
    default: return std::nullopt;  // the editors know no other buttons
    }
}

TShiftState ShiftStateOf(const QMouseEvent& event, bool isDouble)
{
    TShiftState state;
    const Qt::KeyboardModifiers keys = event.modifiers();
    // For a press this already includes the button going down, for a release no longer the one let
    // go; the plan view's Shift+left test relies on Left being set at the press.
    const Qt::MouseButtons buttons = event.buttons();
    state.Shift = keys.testFlag(Qt::ShiftModifier);
    state.Alt = keys.testFlag(Qt::AltModifier);
    state.Ctrl = keys.testFlag(Qt::ControlModifier);
    state.Left = buttons.testFlag(Qt::LeftButton);
    state.Right = buttons.testFlag(Qt::RightButton);
    state.Middle = buttons.testFlag(Qt::MiddleButton);
    state.Double = isDouble;
    return state;
}
