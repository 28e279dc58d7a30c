#pragma once

#include <QJsonObject>

#include "service/song_info.h"

namespace ui {

// The JSON form of a playlist row that the model hands to the view: eleven keys.
QJsonObject SongInfoToJson(const service::SongInfo& song);
// Missing or mistyped keys read as empty texts and zeros.
service::SongInfo SongInfoFromJson(const QJsonObject& object);

}  // namespace ui
