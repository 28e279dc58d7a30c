#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "service/lrc_element.h"
#include "service/lrc_parser.h"

namespace service {

class MediaPlayer;

// The state of the lyrics: exactly one at a time.
enum class LyricFlags {
  Empty,
  Dj,
  LightMusic,
  Untimed,
  LineTimed,
  WordTimed,
};

// The lyrics of the current track for the native windows: parses line-timed (LRC) and
// word-timed text into lines sorted by start, keeps the header tags (completed from the
// player's track record) and finds the line at a play position. Main thread only.
class LrcManager : public QObject {
  Q_OBJECT

 public:
  // player: whose track changes reset the lyrics and whose track record completes them.
  explicit LrcManager(const MediaPlayer* player);
  ~LrcManager() override;

  // Looks up the line at a play position (milliseconds) and makes it current.
  LrcElement lineAt(qint64 position);
  LrcElement currentLine() const;
  LrcElement nextLine() const;
  // The line shown when nothing timed is: "title - artist".
  LrcElement placeholderLine();

  bool isWordTimed() const;
  bool isLineTimed() const;
  bool isUntimed() const;
  bool hasNoTimedLines() const;

  // The idle text painted while nothing plays; the page sets it directly.
  QString slogan;

  // Read by the windows; written only by the manager.
  LyricFlags flags = LyricFlags::Empty;
  int currentIndex = -1;
  QString album;
  QString artist;
  QString co;
  QString cr;
  QString dt;
  QString by;
  QString title;
  QString hash;
  int re = 0;
  qint64 tagOffset = 0;
  // Sorted by begin, headed by the placeholder line after a parse.
  QList<LrcElement> lines;
  QString rawText;
  qint64 playerOffset = 0;

 signals:
  void setLyrics(const QString& lrc, const QString& krc);
  void setLrcEmpty();
  void setIsDj();
  void setIsLightMusic();
  void setOffset(qlonglong offset);
  void onLrcUpdated();

 private slots:
  void handleSetLyrics(const QString& lrc, const QString& krc);
  void handleSetLrcEmpty();
  void handleSetIsDj();
  void handleSetIsLightMusic();
  void handleSetOffset(qlonglong offset);
  void handleMediaInfoChanged();

 private:
  void reset();
  void updateMetadata();
  void parseLrc();
  void parseKrc();
  // Takes the lines and header tags of a parse.
  void takeParsed(const ParsedLyrics& parsed);
  QString placeholderText() const;

  const MediaPlayer* const player_;
};

}  // namespace service
