// Qt's pointer events in the terms of the dialog's editors: the button and the keys held.
#pragma once

#include <Qt>
#include <optional>

#include "dialog/path_types.h"

class QMouseEvent;

// The editors' button for Qt's; empty for a button the editors know nothing of.
std::optional<TMouseButton> ButtonOf(Qt::MouseButton button);

// The keys and buttons held during an event; isDouble marks the second press of a double-click.
TShiftState ShiftStateOf(const QMouseEvent& event, bool isDouble);
