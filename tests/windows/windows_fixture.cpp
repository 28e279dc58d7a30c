/*
 * Gives the window tests one process-wide WiredManagers, made with six managers on first use;
 * every accessor calls managers() first, so any of them may be called first. releaseManagers
 * deletes the set and clears the pointer, so a later call builds a fresh one. The pixel helpers
 * count near-coloured pixels in a grabbed image, and the pointer helpers drive the display through
 * xdotool.
 */
#include "tests/windows/windows_fixture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "tests/common/wired_managers.h"
#include "service/lrc_manager.h"
#include "service/media_player.h"
#include "service/settings_manager.h"
#include "service/signal_manager.h"
#include "service/skin_manager.h"
#include "service/storage_manager.h"
#include "tests/common/program_output.h"

namespace tests {

namespace {

// Returns a reference to the static pointer, so managers() and releaseManagers() can both read it
// and reset it.
WiredManagers*& wired() {
  static WiredManagers* managers = nullptr;
  return managers;
}

}  // namespace

Managers& managers() {
  if (!wired()) {
    wired() = new WiredManagers({ManagerId::signalManager, ManagerId::settingsManager, ManagerId::skinManager,
                                 ManagerId::mediaPlayer, ManagerId::lrcManager, ManagerId::storageManager});
  }
  return *wired();
}

void createManagers(const QList<ManagerId>& wanted) {
  // Makes sure the wiring exists before more managers are created on it.
  managers();
  wired()->create(wanted);
}

void releaseManagers() {
  // Deleting a null pointer does nothing, so calling release twice in a row is harmless.
  delete wired();
  wired() = nullptr;
}

native::Peers bridgePeers() {
  managers();
  return wired()->peers();
}

ui::NativeWindowPeers windowPeers() {
  managers();
  return wired()->wiring().nativeWindowPeers();
}

QImage grabScreen(QWidget* widget) {
  return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

bool near(const QColor& a, const QColor& b, int tolerance) {
  return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
         qAbs(a.blue() - b.blue()) <= tolerance;
}

int countNear(const QImage& image, const QRect& region, const QColor& color, int tolerance) {
  int count = 0;
  // Clipping the region to the image keeps pixelColor in range; a region wholly outside the image
  // counts 0.
  const QRect r = region.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // Fully transparent pixels never count, whatever their RGB; near itself ignores alpha.
      if (pixel.alpha() > 0 && near(pixel, color, tolerance)) {
        ++count;
      }
    }
  }
  return count;
}

bool pointerTo(const QPoint& global) {
  programOutput(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
  // Waits until Qt sees the cursor at exactly that point, polling for up to 10000 ms.
  return QTest::qWaitFor([&] { return QCursor::pos() == global; }, 10000);
}

void click(int button) {
  // The button number goes to xdotool unchanged, and nothing waits for the click to take effect.
  programOutput(QStringLiteral("xdotool"), {QStringLiteral("click"), QString::number(button)});
}

}  // namespace tests
