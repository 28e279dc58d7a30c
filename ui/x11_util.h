#pragma once

#include <QRect>
#include <QString>

class QWidget;

// Window-manager requests for the program's frameless windows: moving, resizing,
// state changes, window types, click-through and edge cursors go to the window manager
// as EWMH messages and plain Xlib calls on the widget's X window, not through Qt's
// window-state functions. Main thread only; nothing waits for an answer.
namespace ui {

// Edge bits of EdgeHitTest.
enum EdgeMask { kEdgeTop = 1, kEdgeRight = 2, kEdgeBottom = 4, kEdgeLeft = 8 };
// "_NET_WM_MOVERESIZE" direction of a plain move.
constexpr int kMoveResizeMove = 8;

void MoveResize(QWidget* w, int direction);
void MoveWindow(QWidget* w);
void SetMaximized(QWidget* w, int action);
void MaximizeWindow(QWidget* w);
void UnmaximizeWindow(QWidget* w);
void SetFullScreen(QWidget* w, bool on);
void MinimizeWindow(QWidget* w, bool hidden);
void SetStaysOnTop(QWidget* w, bool on);
void SetSkipTaskbar(QWidget* w);

// 0 desktop, 1 dialog, 2 dock, 3 menu, 4 normal, 5 splash, 6 toolbar, 7 utility; maps
// the window.
void SetWindowType(QWidget* w, int type);
void SetInputFocus(QWidget* w);
// Whether the first pointer button is held down, also while the window manager has the
// pointer grabbed for a move or resize (false without X11).
bool IsPrimaryButtonDown();
// The window's position on the screen and size as the X server has them now, in the
// widget's own pixels (the widget's geometry without X11).
QRect ServerGeometry(QWidget* w);
// Click-through: pointer input falls through the window when pass_through is set.
void SetInputPassThrough(QWidget* w, bool pass_through);
bool SetCursorShape(QWidget* w, int shape);
void ResetCursorShape(QWidget* w);

int EdgeHitTest(QWidget* w, int x, int y, int border);
bool IsOnEdge(QWidget* w, int x, int y, int border);
void ResizeFromEdge(QWidget* w, int x, int y, int border);
bool SetEdgeCursor(QWidget* w, int x, int y, int border);
void ResizeFromCorner(QWidget* w, const QString& corner);

}  // namespace ui
