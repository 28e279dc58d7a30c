/*
 * Carries out window-manager requests for the program's frameless windows by building EWMH client
 * messages or calling Xlib directly on the widget's X window. Each public call that talks to X
 * first checks for an X11 display and returns quietly, or with a fallback value, without one.
 * State changes go through sendState() and sendMessage(), while moves and resizes go through
 * MoveResize(). The edge helpers turn a pointer position into a bit mask with EdgeHitTest(), then
 * use that mask to pick a direction or a cursor from the two tables.
 */
#include "ui/x11_util.h"

#include <QCursor>
#include <QDebug>
#include <QWidget>
#include <QX11Info>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cstring>

namespace ui {

namespace {

// These are the action values of a _NET_WM_STATE message as EWMH defines them.
constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;
// Source indication of a normal application.
constexpr long kSourceApplication = 1;

// Indexed by edge mask - 1; -1 where opposite edges leave no direction or cursor.
constexpr int kEdgeDirections[12] = {1, 3, 2, 5, -1, 4, -1, 7, 0, -1, -1, 6};
constexpr int kEdgeCursors[12] = {138, 96, 136, 16, -1, 14, -1, 70, 134, -1, -1, 12};

// Without an X11 connection (another Qt platform) there is no window manager to ask.
bool haveX11() {
  return QX11Info::isPlatformX11() && QX11Info::display();
}

Window windowOf(QWidget* w) {
  // winId() makes Qt create the native window if it does not exist yet.
  return static_cast<Window>(w->winId());
}

Atom atom(const char* name) {
  return XInternAtom(QX11Info::display(), name, False);
}

void sendMessage(QWidget* w, const char* message, long l0, long l1, long l2, long l3, long l4) {
  Display* display = QX11Info::display();
  XEvent event;
  std::memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = windowOf(w);
  event.xclient.message_type = atom(message);
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  // EWMH requests go to the root window with both substructure masks, so the window manager, which
  // selects substructure redirection there, receives them. data.l[0] to l[4] carry the request's
  // five values.
  XSendEvent(display, QX11Info::appRootWindow(QX11Info::appScreen()), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

void sendState(QWidget* w, long action, const char* first, const char* second) {
  // The data layout is: action, first property, second property or 0, then source indication.
  sendMessage(w, "_NET_WM_STATE", action, static_cast<long>(atom(first)),
              second ? static_cast<long>(atom(second)) : 0, kSourceApplication, 0);
}

}  // namespace

void MoveResize(QWidget* w, int direction) {
  if (!haveX11()) {
    return;
  }
  const QPoint pos = QCursor::pos();
  Display* display = QX11Info::display();
  const Window window = windowOf(w);
  XEvent event;
  std::memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = window;
  event.xclient.message_type = atom("_NET_WM_MOVERESIZE");
  event.xclient.format = 32;
  // These carry the root-relative pointer position, the direction, the button that drives the move
  // and the source indication.
  event.xclient.data.l[0] = pos.x();
  event.xclient.data.l[1] = pos.y();
  event.xclient.data.l[2] = direction;
  event.xclient.data.l[3] = Button1;
  event.xclient.data.l[4] = kSourceApplication;
  // The window manager can only take the pointer over once nobody else holds it. The
  // button press that started the drag may not have been handled yet, so the program's
  // last known time can be older than that press's implicit grab, and an ungrab with an
  // older time is ignored by the server: the current time releases it in every case.
  XUngrabPointer(display, CurrentTime);
  XSendEvent(display, QX11Info::appRootWindow(QX11Info::appScreen()), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

void MoveWindow(QWidget* w) {
  MoveResize(w, kMoveResizeMove);
}

void SetMaximized(QWidget* w, int action) {
  if (!haveX11()) {
    return;
  }
  sendState(w, action, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
}

void MaximizeWindow(QWidget* w) {
  SetMaximized(w, kStateAdd);
}

void UnmaximizeWindow(QWidget* w) {
  SetMaximized(w, kStateRemove);
}

void SetFullScreen(QWidget* w, bool on) {
  if (!haveX11()) {
    return;
  }
  sendState(w, on ? kStateAdd : kStateRemove, "_NET_WM_STATE_FULLSCREEN", nullptr);
}

void MinimizeWindow(QWidget* w, bool hidden) {
  if (!haveX11()) {
    return;
  }
  sendState(w, hidden ? kStateAdd : kStateRemove, "_NET_WM_STATE_HIDDEN", nullptr);
  XIconifyWindow(QX11Info::display(), windowOf(w), QX11Info::appScreen());
}

void SetStaysOnTop(QWidget* w, bool on) {
  if (!haveX11()) {
    return;
  }
  sendState(w, on ? kStateAdd : kStateRemove, "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STAYS_ON_TOP");
}

void SetSkipTaskbar(QWidget* w) {
  if (!haveX11()) {
    return;
  }
  sendState(w, kStateAdd, "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER");
}

void SetWindowType(QWidget* w, int type) {
  if (!haveX11()) {
    return;
  }
  static const char* const kTypes[] = {
      "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DIALOG",  "_NET_WM_WINDOW_TYPE_DOCK",
      "_NET_WM_WINDOW_TYPE_MENU",    "_NET_WM_WINDOW_TYPE_NORMAL",  "_NET_WM_WINDOW_TYPE_SPLASH",
      "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_UTILITY"};
  if (type < 0 || type > 7) {
    qWarning() << "[ui]::SetWindowType() unknown window type" << type;
    return;
  }
  Display* display = QX11Info::display();
  const Window window = windowOf(w);
  const Atom value = atom(kTypes[type]);
  // Xlib takes format-32 data as C longs, which is why the single Atom is handed over by address.
  // PropModeReplace leaves this one type in the property.
  XChangeProperty(display, window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
  // Mapping here makes the window appear as soon as its type is set, even before Qt shows it.
  XMapWindow(display, window);
  XFlush(display);
}

void SetInputFocus(QWidget* w) {
  if (!haveX11()) {
    return;
  }
  XSetInputFocus(QX11Info::display(), windowOf(w), RevertToParent, CurrentTime);
}

void SetInputPassThrough(QWidget* w, bool pass_through) {
  if (!haveX11()) {
    return;
  }
  XRectangle rect;
  rect.x = 0;
  rect.y = 0;
  rect.width = static_cast<unsigned short>(w->width());
  rect.height = static_cast<unsigned short>(w->height());
  // An input shape of zero rectangles lets every click through. Otherwise one rectangle of the
  // widget's current size takes input, and a later resize does not change it.
  XShapeCombineRectangles(QX11Info::display(), windowOf(w), ShapeInput, 0, 0, pass_through ? nullptr : &rect,
                          pass_through ? 0 : 1, ShapeSet, YXBanded);
}

bool SetCursorShape(QWidget* w, int shape) {
  if (!haveX11()) {
    return false;
  }
  Display* display = QX11Info::display();
  const Cursor cursor = XCreateFontCursor(display, static_cast<unsigned int>(shape));
  if (!cursor) {
    qWarning() << "[ui]::SetCursorShape() call XCreateFontCursor() failed";
    return false;
  }
  XDefineCursor(display, windowOf(w), cursor);
  // The window keeps the cursor defined on it; this handle is no longer needed.
  XFreeCursor(display, cursor);
  XFlush(display);
  return true;
}

void ResetCursorShape(QWidget* w) {
  if (!haveX11()) {
    return;
  }
  XUndefineCursor(QX11Info::display(), windowOf(w));
  XFlush(QX11Info::display());
}

int EdgeHitTest(QWidget* w, int x, int y, int border) {
  const int width = w->width();
  const int height = w->height();
  int mask = 0;
  // The bounds are inclusive: with width 300 and border 10, x from 0 to 10 is the left edge and
  // 290 to 300 the right. A widget narrower than twice the border can hit both, and a point past
  // the width or height counts for neither far edge.
  if (y <= border) {
    mask |= kEdgeTop;
  }
  if (x <= border) {
    mask |= kEdgeLeft;
  }
  if (height - border <= y && y <= height) {
    mask |= kEdgeBottom;
  }
  if (width - border <= x && x <= width) {
    mask |= kEdgeRight;
  }
  return mask;
}

bool IsOnEdge(QWidget* w, int x, int y, int border) {
  return EdgeHitTest(w, x, y, border) != 0;
}

void ResizeFromEdge(QWidget* w, int x, int y, int border) {
  const int mask = EdgeHitTest(w, x, y, border);
  if (mask == 0) {
    return;
  }
  // The table index is mask - 1: a press at the top-left corner gives mask 1 | 8 = 9 and so entry
  // 8. Masks above 12 have no entry.
  MoveResize(w, mask <= 12 ? kEdgeDirections[mask - 1] : -1);
}

bool SetEdgeCursor(QWidget* w, int x, int y, int border) {
  const int mask = EdgeHitTest(w, x, y, border);
  // Masks of opposite edges, or masks above 12, set no cursor and return false.
  if (mask < 1 || mask > 12 || kEdgeCursors[mask - 1] < 0) {
    return false;
  }
  return SetCursorShape(w, kEdgeCursors[mask - 1]);
}

bool IsPrimaryButtonDown() {
  if (!haveX11()) {
    return false;
  }
  Display* display = QX11Info::display();
  Window root = 0;
  Window child = 0;
  int root_x = 0;
  int root_y = 0;
  int x = 0;
  int y = 0;
  unsigned int mask = 0;
  XQueryPointer(display, QX11Info::appRootWindow(QX11Info::appScreen()), &root, &child, &root_x, &root_y, &x, &y,
                &mask);
  return (mask & Button1Mask) != 0;
}

QRect ServerGeometry(QWidget* w) {
  if (!haveX11()) {
    return w->geometry();
  }
  Display* display = QX11Info::display();
  Window child = 0;
  int x = 0;
  int y = 0;
  XWindowAttributes attributes;
  // The window's origin is translated into root coordinates for the position, and its size is read
  // from its attributes. If either call fails, the widget's own geometry is returned.
  if (!XTranslateCoordinates(display, windowOf(w), QX11Info::appRootWindow(QX11Info::appScreen()), 0, 0, &x, &y,
                             &child) ||
      !XGetWindowAttributes(display, windowOf(w), &attributes)) {
    return w->geometry();
  }
  // X reports device pixels: with a ratio of 2, an 800 by 600 window becomes 400 by 300.
  const qreal ratio = w->devicePixelRatioF();
  return QRect(qRound(x / ratio), qRound(y / ratio), qRound(attributes.width / ratio),
               qRound(attributes.height / ratio));
}

void ResizeFromCorner(QWidget* w, const QString& corner) {
  // Any other corner name requests nothing.
  if (corner == QLatin1String("right")) {
    MoveResize(w, 3);
  } else if (corner == QLatin1String("bottomright")) {
    MoveResize(w, 4);
  }
}

}  // namespace ui
