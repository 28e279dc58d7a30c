/*
 * Manages login start-up as a desktop entry file in the user's autostart folder, whose existence
 * is the on/off state. setAutoStart copies the bundled entry from the resources or deletes it.
 * setStartupParam then edits that copy line by line, so it changes nothing when the entry cannot
 * be read. Only Exec lines inside the [Desktop Entry] group are rewritten; every other line is
 * joined back unchanged.
 */
#include "service/auto_start.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include "base/file_util.h"
#include "base/text_file.h"

namespace service {

namespace {

const char kDesktopEntryResource[] = ":/misc/tarnvik-tune-garden.desktop";
const char kAutoStartFileName[] = "tarnvik-tune-garden.desktop";
const char kStartupSwitch[] = " --vireola-startup=";

}  // namespace

QString AutoStart::autoStartFilePath() {
  const QDir folder = file_util::EnsureSubDir(file_util::GetUserConfigDir(), QStringLiteral("autostart"));
  const QString path = folder.absoluteFilePath(QLatin1String(kAutoStartFileName));
  file_util::EnsureParentDir(path);
  return path;
}

bool AutoStart::isAutoStart() {
  return QFile::exists(autoStartFilePath());
}

bool AutoStart::setAutoStart(bool on) {
  const QString path = autoStartFilePath();
  if (!on) {
    // Off succeeds when there was nothing to remove; a failed removal returns false without a
    // warning.
    return !QFile::exists(path) || QFile::remove(path);
  }
  // The old entry is removed first because QFile::copy does not overwrite an existing file.
  if (QFile::exists(path) && !QFile::remove(path)) {
    qWarning().noquote() << "[AutoStart]::setAutoStart() failed to remove file: " + path;
    return false;
  }
  if (!QFile::copy(QLatin1String(kDesktopEntryResource), path)) {
    return false;
  }
  // A copy from the resources is read-only, which would keep the Exec line from being
  // rewritten.
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ReadOther);
}

void AutoStart::setStartupParam(const QString& param) {
  static const QRegularExpression kOldSwitch(QStringLiteral(" --vireola-startup=[^ ]+"));
  static const QRegularExpression kSafeValue(QStringLiteral("^[A-Za-z0-9_-]+$"));
  const QString path = autoStartFilePath();
  QString content;
  if (!base::ReadTextFile(path, &content)) {
    return;
  }
  const bool valid = kSafeValue.match(param).hasMatch();
  if (!valid) {
    qWarning() << "[AutoStart]::setStartupParam() refused start-up value:" << param;
  }
  QStringList lines = content.split(QLatin1Char('\n'));
  bool in_entry_group = false;
  int group_end = -1;
  bool written = false;
  for (int i = 0; i < lines.size(); ++i) {
    const QString trimmed = lines.at(i).trimmed();
    if (trimmed.startsWith(QLatin1Char('['))) {
      if (in_entry_group) {
        // Records the header that closes the entry group, so a missing Exec line can be inserted
        // just before it.
        group_end = i;
      }
      in_entry_group = trimmed == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!in_entry_group || !trimmed.startsWith(QLatin1String("Exec="))) {
      continue;
    }
    QString exec = trimmed.mid(5);
    // Example: "tune --vireola-startup=tray" with param "min" becomes "tune
    // --vireola-startup=min"; with an invalid param it becomes just "tune".
    exec.remove(kOldSwitch);
    if (valid) {
      exec += QLatin1String(kStartupSwitch) + param;
    }
    lines[i] = QStringLiteral("Exec=") + exec;
    written = true;
  }
  if (!written) {
    if (!valid) {
      return;
    }
    // No Exec line: add one at the end of the group.
    const QString line = QStringLiteral("Exec=") + QLatin1String(kStartupSwitch).mid(1) + param;
    if (group_end >= 0) {
      lines.insert(group_end, line);
    } else if (!lines.isEmpty() && lines.last().isEmpty()) {
      // A trailing empty piece comes from the file's final newline; inserting before it keeps the
      // file ending in one.
      lines.insert(lines.size() - 1, line);
    } else {
      lines.append(line);
    }
  }
  base::WriteTestFile(path, lines.join(QLatin1Char('\n')));
}

}  // namespace service
