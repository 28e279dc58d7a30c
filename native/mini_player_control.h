#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "service/song_info.h"

namespace native {

// What the page may do to the mini player, implemented by that window.
class MiniPlayerControl {
 public:
  virtual ~MiniPlayerControl() = default;

  virtual void addListElement(const QList<service::SongInfo>& songs) = 0;
  virtual void deleteListElement(const QStringList& play_ids) = 0;
  virtual void removeAll() = 0;
  virtual void setAlwaysOnTop(bool topmost) = 0;
  virtual void setCover(const QString& url) = 0;
  virtual void setCoverDefault() = 0;
  virtual void setCurrentPlay(const QString& play_id) = 0;
  virtual void updateTooltips(const QString& tooltip) = 0;
};

}  // namespace native
