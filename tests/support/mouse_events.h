// Mouse events sent straight to a widget with exactly the buttons and keys given. Offscreen, Qt
// Test's moves carry no keys (and a Shift release can leak into later moves), so tests that need
// keys or precise buttons send the events themselves.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// One event: `button` is the one that changed (none for a move), `buttons` those held after it.
inline void SendMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(at), QPointF(to->mapToGlobal(at)), button, buttons, keys);
    QApplication::sendEvent(to, &event);
}

// A press of one button and its release at the same place, no keys.
inline void ClickMouse(QWidget* on, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    SendMouse(on, QEvent::MouseButtonPress, at, button, button);
    SendMouse(on, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}
