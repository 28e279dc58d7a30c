#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include "app/manager_wiring.h"
#include "app/managers.h"
#include "native/peers.h"
#include "ui/views/native_window_peers.h"

class QWidget;

namespace tests {

// The program's managers this test program uses, made by the program's wiring place on
// first use: the services of the native windows; more on request.
Managers& managers();
void createManagers(const QList<ManagerId>& wanted);
// Deletes them all, as the program does at shut-down.
void releaseManagers();
// The peers of a web window made by the test (the window manager made where missing).
native::Peers bridgePeers();
// The services the native windows need.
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
