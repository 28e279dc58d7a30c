#pragma once

#include <QPoint>
#include <QString>
#include <functional>

class QWidget;

namespace tests {

// What xprop reports for one property of the widget's window.
QString windowProperty(QWidget* w, const QString& property);

// Presses the first button at `from`, lets `start` hand the drag to the window manager,
// then moves the pointer by `delta` until the window manager follows it, and releases.
// Answers the pointer's movement while the window manager had the drag.
QPoint dragWith(QWidget* w, const QPoint& from, const QPoint& delta, const std::function<void()>& start);

}  // namespace tests
