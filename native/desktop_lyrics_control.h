#pragma once

#include <QString>

namespace native {

// What the page may do to the desktop lyrics window, implemented by that window.
class DesktopLyricsControl {
 public:
  virtual ~DesktopLyricsControl() = default;

  virtual void setLock(bool locked) = 0;
  virtual void setTopMost(bool topmost) = 0;
  virtual void updateTooltips(const QString& prev_tooltip, const QString& play_pause_tooltip,
                              const QString& next_tooltip) = 0;
};

}  // namespace native
