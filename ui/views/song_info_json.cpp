/*
 * Converts a SongInfo to and from a flat JSON object with one key per field. This is the form the
 * playlist model hands to its views and delegate. Reading is tolerant: a missing key or a value of
 * the wrong JSON type gives an empty string or 0 instead of failing.
 */
#include "ui/views/song_info_json.h"

namespace ui {

namespace {

QString text(const QJsonObject& object, const char* key) {
  const QJsonValue value = object.value(QLatin1String(key));
  return value.isString() ? value.toString() : QString();
}

// toInt also gives 0 for a number that has a fractional part.
int number(const QJsonObject& object, const char* key) {
  return object.value(QLatin1String(key)).toInt();
}

}  // namespace

QJsonObject SongInfoToJson(const service::SongInfo& song) {
  QJsonObject object;
  object.insert(QStringLiteral("album"), song.album);
  object.insert(QStringLiteral("alias"), song.alias);
  object.insert(QStringLiteral("artist"), song.artist);
  object.insert(QStringLiteral("cloud"), song.cloud);
  object.insert(QStringLiteral("from"), song.from);
  object.insert(QStringLiteral("mv"), song.mv);
  object.insert(QStringLiteral("play_id"), song.play_id);
  object.insert(QStringLiteral("program"), song.program);
  object.insert(QStringLiteral("title"), song.title);
  object.insert(QStringLiteral("track_id"), song.track_id);
  // play_state is written as well, so the delegate sees the state the model computed for the row.
  object.insert(QStringLiteral("play_state"), song.play_state);
  return object;
}

service::SongInfo SongInfoFromJson(const QJsonObject& object) {
  service::SongInfo song;
  song.album = text(object, "album");
  song.alias = text(object, "alias");
  song.artist = text(object, "artist");
  song.cloud = number(object, "cloud");
  song.from = text(object, "from");
  song.mv = text(object, "mv");
  song.play_id = text(object, "play_id");
  song.program = number(object, "program");
  song.title = text(object, "title");
  song.track_id = number(object, "track_id");
  song.play_state = number(object, "play_state");
  return song;
}

}  // namespace ui
