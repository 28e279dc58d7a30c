#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include "ui/views/native_window_peers.h"

class QWidget;

namespace tests {

// The services the native windows need, made once for the test program on g_app.
ui::NativeWindowPeers windowPeers();

// What the widget draws now. (Other tests share the display, so the screen itself may
// show their windows over it.)
QImage grabScreen(QWidget* widget);
// Whether a pixel is near a colour (each channel within tolerance).
bool near(const QColor& a, const QColor& b, int tolerance = 40);
// How many pixels of a region of the image are near the colour.
int countNear(const QImage& image, const QRect& region, const QColor& color, int tolerance = 40);

// xdotool helpers for the display's pointer.
// Moves the pointer; false when it did not arrive within 10 s.
bool pointerTo(const QPoint& global);
void click(int button);

}  // namespace tests
