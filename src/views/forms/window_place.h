#pragma once

// A top-level window's place on the screens: read it, put it back, and keep the window within the
// screen's available area (no status line under a task bar, nothing on a monitor that is gone).

#include "views/forms/dialog_positions.h"

#include <QMargins>
#include <QSize>

class QScreen;
class QWidget;

// The window's normal bounds, maximised state and screen as they are now.
TWindowPlace PlaceOf(const QWidget& window);
// Puts the window at the place: on the screen of that name (else the one under the bounds, else
// the primary one), its normal bounds made to fit that screen's available area, then maximised
// when it was.
void ApplyPlace(QWidget& window, const TWindowPlace& place);
// The first size of a window: the size wanted, no larger than its screen's available area.
void ResizeWithinScreen(QWidget& window, const QSize& wanted);
// The screen a place belongs to.
QScreen* ScreenOf(const TWindowPlace& place);
// The frame the system draws around the window; an estimate before it is shown.
QMargins FrameMargins(const QWidget& window);
