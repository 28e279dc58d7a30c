#include "service/default_client.h"

#include <QFile>
#include <QSettings>
#include <QString>

// The system library is built with ICU conversion; the header must match it.
#define SI_CONVERT_ICU
#include <SimpleIni.h>

#include <string>

#include "base/file_util.h"
#include "base/text_file.h"

namespace service {

namespace {

const char* const kAudioMimeTypes[] = {
    "audio/aac",   "audio/flac",  "audio/mp3",    "audio/mp4",      "audio/mpeg",     "audio/ogg",  "audio/x-ape",
    "audio/x-flac", "audio/x-mp3", "audio/x-mpeg", "audio/x-ms-wma", "audio/x-vorbis", "audio/x-wav",
};
const char kDesktopFile[] = "tarnvik-tune-garden.desktop";
const char* const kGroups[] = {"Default Applications", "Added Associations"};

QString mimeAppsListPath() {
  return file_util::GetUserConfigDir().absoluteFilePath(QStringLiteral("mimeapps.list"));
}

}  // namespace

bool setDefaultClient(bool on) {
  const QString path = mimeAppsListPath();
  if (!on && !QFile::exists(path)) {
    return false;
  }
  const QByteArray bytes = file_util::ReadTextFileContent(path).toUtf8();
  CSimpleIniA ini(/*a_bIsUtf8=*/true, /*a_bMultiKey=*/false, /*a_bMultiLine=*/false);
  // "type=value", without blanks around "=": the desktop's own reader (xdg-mime) finds
  // a default only in that form.
  ini.SetSpaces(false);
  ini.LoadData(bytes.constData(), static_cast<size_t>(bytes.size()));
  for (const char* type : kAudioMimeTypes) {
    for (const char* group : kGroups) {
      if (on) {
        ini.SetValue(group, type, kDesktopFile);
        continue;
      }
      const char* value = ini.GetValue(group, type, nullptr);
      if (value && std::string(value) == kDesktopFile) {
        // Deleting the last key must not take the group with it.
        ini.Delete(group, type, /*bRemoveEmpty=*/false);
      }
    }
  }
  std::string text;
  ini.Save(text, /*a_bAddSignature=*/false);
  return base::WriteTestFile(path, QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

bool isDefaultClient() {
  const QString path = mimeAppsListPath();
  if (!QFile::exists(path)) {
    return false;
  }
  QSettings settings(path, QSettings::IniFormat);
  settings.beginGroup(QStringLiteral("Default Applications"));
  for (const char* type : kAudioMimeTypes) {
    if (settings.value(QLatin1String(type)).toString() != QLatin1String(kDesktopFile)) {
      return false;
    }
  }
  return true;
}

}  // namespace service
