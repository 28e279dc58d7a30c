#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

namespace service {

class SettingsManager;

// The look of the native windows: the current skin (stored in the settings), the
// skin-relative paths ("SKIN_ROOT/...") and colour tokens of their style sheets, and the
// text colours each skin describes in its XML files. Main thread only.
class SkinManager : public QObject {
  Q_OBJECT

 public:
  explicit SkinManager(SettingsManager* settings);

  // The current skin name, read lazily from the settings; "default" while none is stored.
  QString currentSkin();
  // The path with every "SKIN_ROOT" replaced by the current skin's resource folder.
  QString resolveSkinPath(const QString& path);
  // A style sheet resource with "SKIN_ROOT" and the colour tokens filled in.
  QString loadStyleSheet(const QString& path);
  QString replaceColorTokens(const QString& text) const;
  bool isRedSkin() const;
  void updateTextColors();
  // Switches to a built-in skin; false (and no signal) for any other type or a name
  // without a folder. color becomes the theme colour in every case.
  bool changeSkin(const QString& skin_type, const QString& skin_name, const QColor& color);
  // (folder name, text of its "web/info") of every built-in skin that has one.
  QList<QPair<QString, QString>> getLocalSkin() const;

  // The text form a style sheet uses for a colour: "rgba(r, g, b, a)"; unset is black.
  static QString colorToRgba(const QColor& color);

  // Read directly by the skinned widgets; unset until the first successful switch.
  QColor menuTextColor;
  QColor slideTextColor;
  QColor lrcShadowColor;
  QColor noLrcTitleColor;
  QColor noLrcArtistColor;
  QColor infoPanelArtistColor;
  QColor infoPanelTitleColor;
  QColor playlistItemTextColor;
  QColor playlistItemHotTextColor;
  QColor playlistItemSelectedTextColor;
  QColor themeColor;

 signals:
  void onUpdated(QString new_skin_name);

 private:
  SettingsManager* settings_;
  QString skin_name_;
};

}  // namespace service
