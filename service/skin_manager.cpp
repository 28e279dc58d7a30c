/*
 * Tracks the current skin, a folder under the compiled-in skin root, and derives text colours and
 * page style sheets from it. currentSkin reads the name from the settings once and caches it.
 * changeSkin validates a new name, stores it, reloads the colours from the skin's XML descriptions
 * and announces the change. loadStyleSheet then fills the SKIN_ROOT placeholder and each colour
 * token with the last loaded colours as CSS rgba text.
 */
#include "service/skin_manager.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>

#include "base/file_util.h"
#include "base/required_peer.h"
#include "base/text_file.h"
#include "service/settings_manager.h"

namespace service {

namespace {

const char kSkinFolder[] = ":/webapp/style/skin/";
const char kSettingsGroup[] = "ServiceSkinManager";
const char kCurrentSkinKey[] = "current-skin";

// An empty or unrecognised attribute gives an invalid colour, which colorToRgba later turns into
// opaque black.
QColor parseColor(const QDomElement& element, const QString& attribute) {
  QColor color;
  color.setNamedColor(element.attribute(attribute, QString()));
  return color;
}

// A colour description: a missing or malformed file reads as a document without
// elements, as a skin without that file needs no colours from it.
QDomDocument readDocument(const QString& path) {
  QDomDocument document;
  document.setContent(file_util::ReadTextFileContent(path));
  return document;
}

}  // namespace

SkinManager::SkinManager(SettingsManager* settings) : QObject(nullptr), settings_(settings) {
  setObjectName(QStringLiteral("skin_manager"));
  base::HasPeer(settings_, "SkinManager", "settings manager");
}

QString SkinManager::currentSkin() {
  // The settings are consulted only while no name is cached; changeSkin sets the cache directly.
  if (skin_name_.isEmpty()) {
    if (settings_) {
      skin_name_ = settings_->value(QLatin1String(kSettingsGroup), QLatin1String(kCurrentSkinKey)).toString();
    }
    // A stored name that is empty would point every picture at the skins' parent folder
    // (and send every look-up back to the settings file).
    if (skin_name_.isEmpty()) {
      skin_name_ = QStringLiteral("default");
    }
  }
  return skin_name_;
}

QString SkinManager::resolveSkinPath(const QString& path) {
  QString result = path;
  // Every occurrence is replaced. Example: with the skin red, SKIN_ROOT/bg.png becomes
  // :/webapp/style/skin/red/bg.png.
  return result.replace(QStringLiteral("SKIN_ROOT"), QLatin1String(kSkinFolder) + currentSkin());
}

QString SkinManager::loadStyleSheet(const QString& path) {
  // Paths are resolved before colour tokens are filled in, and the colours are whatever
  // updateTextColors last set.
  return replaceColorTokens(resolveSkinPath(file_util::ReadTextFileContent(path)));
}

QString SkinManager::colorToRgba(const QColor& color) {
  if (!color.isValid()) {
    return QStringLiteral("rgba(0, 0, 0, 1)");
  }
  // Alpha becomes a fraction with up to six significant digits. For example, red at alpha 128
  // gives rgba(255, 0, 0, 0.501961), and full opacity gives 1.
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alpha() / 255.0, 0, 'g', 6);
}

QString SkinManager::replaceColorTokens(const QString& text) const {
  QString result = text;
  // The selected-item token takes the item text colour, as the skins were made for.
  const QList<QPair<const char*, const QColor*>> tokens = {
      {"MENU_ITEM_TEXT_COLOR", &menuTextColor},
      {"NO_LRC_ARTIST_COLOR", &noLrcArtistColor},
      {"NO_LRC_TITLE_COLOR", &noLrcTitleColor},
      {"INFO_PANEL_ARTIST_COLOR", &infoPanelArtistColor},
      {"INFO_PANEL_TITLE_COLOR", &infoPanelTitleColor},
      {"PLAYLIST_ITEM_TEXT_COLOR", &playlistItemTextColor},
      {"PLAYLIST_ITEM_SELECTED_COLOR", &playlistItemTextColor},
  };
  // Each token is replaced wherever it occurs. No token name contains another, so the order of
  // replacement does not matter.
  for (const auto& token : tokens) {
    result.replace(QLatin1String(token.first), colorToRgba(*token.second));
  }
  return result;
}

bool SkinManager::isRedSkin() const {
  return skin_name_ == QLatin1String("red");
}

void SkinManager::updateTextColors() {
  // All three descriptions are read from the current skin's folder, and any element not found
  // keeps its previous colour.
  const QString root = QLatin1String(kSkinFolder) + currentSkin();

  const QDomDocument menu = readDocument(root + QStringLiteral("/menu/element.xml"));
  const QDomNodeList labels = menu.elementsByTagName(QStringLiteral("MenuLabel"));
  // Exactly one MenuLabel is required; none or several leave the menu colour unchanged and log a
  // warning.
  if (labels.size() == 1) {
    menuTextColor = parseColor(labels.at(0).toElement(), QStringLiteral("textcolor"));
  } else {
    qWarning() << "[SkinManager]::updateTextColors() failed to find .MenuLabel";
  }

  const QDomDocument mini = readDocument(root + QStringLiteral("/mini/skin.xml"));
  const QDomNodeList playlists = mini.elementsByTagName(QStringLiteral("PlayList"));
  if (playlists.size() == 1) {
    const QDomElement playlist = playlists.at(0).toElement();
    playlistItemHotTextColor = parseColor(playlist, QStringLiteral("itemhottextcolor"));
    playlistItemSelectedTextColor = parseColor(playlist, QStringLiteral("itemselectedtextcolor"));
    playlistItemTextColor = parseColor(playlist, QStringLiteral("itemtextcolor"));
  } else {
    qWarning() << "[SkinManager]::updateTextColors() failed to find .PlayList";
  }
  const QDomNodeList slides = mini.elementsByTagName(QStringLiteral("SlideText"));
  if (slides.size() == 1) {
    slideTextColor = parseColor(slides.at(0).toElement(), QStringLiteral("textcolor"));
  } else {
    qWarning() << "[SkinManager]::updateTextColors() failed to find .SlideText";
  }
  const QDomNodeList mini_labels = mini.elementsByTagName(QStringLiteral("Label"));
  // Labels are matched by their name attribute; when several carry the same name, the last one
  // wins.
  for (int i = 0; i < mini_labels.size(); ++i) {
    const QDomElement label = mini_labels.at(i).toElement();
    const QString name = label.attribute(QStringLiteral("name"), QString());
    if (name == QLatin1String("wordbar_info")) {
      // On this label, textcolor1 gives the artist colour and textcolor gives the title colour.
      infoPanelArtistColor = parseColor(label, QStringLiteral("textcolor1"));
      infoPanelTitleColor = parseColor(label, QStringLiteral("textcolor"));
    } else if (name == QLatin1String("no_lrc_title")) {
      noLrcTitleColor = parseColor(label, QStringLiteral("textcolor"));
    } else if (name == QLatin1String("no_lrc_artist")) {
      noLrcArtistColor = parseColor(label, QStringLiteral("textcolor"));
    }
  }

  const QDomDocument lrc = readDocument(root + QStringLiteral("/lrc/skin.xml"));
  const QDomNodeList outlines = lrc.elementsByTagName(QStringLiteral("TextOutline"));
  // The shadow colour comes from the first of exactly two outlines. Any other count leaves it
  // unchanged, and no warning is logged.
  if (outlines.size() == 2) {
    lrcShadowColor = parseColor(outlines.at(0).toElement(), QStringLiteral("shadowColor"));
  }
}

bool SkinManager::changeSkin(const QString& skin_type, const QString& skin_name, const QColor& color) {
  // The theme colour is kept even when the change is then refused.
  themeColor = color;
  // Only the default skin type is served from the local folders.
  if (skin_type != QLatin1String("default")) {
    qWarning() << "[SkinManager]::changeSkin() is not local skin:"
               << ", skin_type: " << skin_type << ", skin_name: " << skin_name;
    return false;
  }
  const QString folder = QLatin1String(kSkinFolder) + skin_name;
  if (!QDir(folder).exists()) {
    qWarning() << "[SkinManager]::changeSkin() skin does not exist!"
               << ", skin_name: " << skin_name << ", filepath: " << folder;
    return false;
  }
  // The name is stored before the colours are reloaded, because updateTextColors reaches the
  // folder through currentSkin.
  skin_name_ = skin_name;
  if (settings_) {
    settings_->setValue(QLatin1String(kSettingsGroup), QLatin1String(kCurrentSkinKey), skin_name);
  }
  updateTextColors();
  emit onUpdated(skin_name);
  return true;
}

QList<QPair<QString, QString>> SkinManager::getLocalSkin() const {
  QList<QPair<QString, QString>> result;
  const QDir folder{QString::fromLatin1(kSkinFolder)};
  if (!folder.exists()) {
    qWarning() << "[SkinManager]::getLocalSkin() is empty!";
    return result;
  }
  // A subfolder counts as a skin only when its web/info file can be read. Each result pair is the
  // folder name and that file's text, in no set order.
  const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QString& name : names) {
    QString info;
    if (base::ReadTextFile(folder.filePath(name + QStringLiteral("/web/info")), &info)) {
      result.append(qMakePair(name, info));
    }
  }
  return result;
}

}  // namespace service
