#include "tests/windows/windows_fixture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "app/application.h"
#include "service/lrc_manager.h"
#include "service/media_player.h"
#include "service/settings_manager.h"
#include "service/signal_manager.h"
#include "service/skin_manager.h"
#include "service/storage_manager.h"
#include "tests/common/program_output.h"

namespace tests {

ui::NativeWindowPeers windowPeers() {
  if (!g_app->signalManager) g_app->signalManager = new service::SignalManager;
  if (!g_app->settingsManager) g_app->settingsManager = new service::SettingsManager;
  if (!g_app->skinManager) g_app->skinManager = new service::SkinManager(g_app->settingsManager);
  if (!g_app->mediaPlayer) g_app->mediaPlayer = new service::MediaPlayer;
  if (!g_app->lrcManager) g_app->lrcManager = new service::LrcManager;
  if (!g_app->storageManager) g_app->storageManager = new service::StorageManager;
  ui::NativeWindowPeers peers;
  peers.lrcManager = g_app->lrcManager;
  peers.mediaPlayer = g_app->mediaPlayer;
  peers.settingsManager = g_app->settingsManager;
  peers.signalManager = g_app->signalManager;
  peers.skinManager = g_app->skinManager;
  peers.storageManager = g_app->storageManager;
  return peers;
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
  const QRect r = region.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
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
  return QTest::qWaitFor([&] { return QCursor::pos() == global; }, 10000);
}

void click(int button) {
  programOutput(QStringLiteral("xdotool"), {QStringLiteral("click"), QString::number(button)});
}

}  // namespace tests
