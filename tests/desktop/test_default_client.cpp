/*
 * Checks that registering the program as the default audio player writes ~/.config/mimeapps.list
 * so that xdg-mime agrees, and that unregistering removes only the program's own entries. Helpers
 * read the file, pull out one group's lines, and ask xdg-mime directly. installDesktopFiles must
 * run first, because xdg-mime only names an installed desktop entry whose program is on PATH. The
 * first test goes from no file to on and back to off. The second starts from a file with other
 * entries and edits it by hand between calls, so that another program seems to take some types
 * over.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "base/text_file.h"
#include "service/default_client.h"
#include "tests/desktop/desktop_test.h"

namespace {

// The thirteen types the program claims, in the order the tests expect them written in each group.
const QStringList kTypes = {"audio/aac",    "audio/flac",  "audio/mp3",      "audio/mp4",      "audio/mpeg",
                            "audio/ogg",    "audio/x-ape", "audio/x-flac",   "audio/x-mp3",    "audio/x-mpeg",
                            "audio/x-ms-wma", "audio/x-vorbis", "audio/x-wav"};

QString listPath() {
  return QDir::home().filePath(QStringLiteral(".config/mimeapps.list"));
}

QString readAll() {
  QString content;
  base::ReadTextFile(listPath(), &content);
  return content;
}

// Empty when xdg-mime knows no default for the type.
QString xdgDefault(const QString& type) {
  return desktop_test::runTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type})
      .out.trimmed();
}

// The lines of one group, in order.
QStringList groupLines(const QString& content, const QString& group) {
  // Any line starting with '[' ends the current group, and only an exact header match opens the
  // wanted one. Blank lines are skipped and comment lines are kept. For "[A]\nx=1\n\n[B]\ny=2" and
  // group A, the result is {"x=1"}.
  QStringList lines;
  bool inside = false;
  for (const QString& line : content.split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1Char('['))) {
      inside = line == QLatin1Char('[') + group + QLatin1Char(']');
      continue;
    }
    if (inside && !line.isEmpty()) lines << line;
  }
  return lines;
}

// xdg-mime names a default only when its desktop file is installed and the program it
// runs is on the PATH: install the program's entry and another player's.
void installDesktopFiles() {
  const QString applications = QDir::home().filePath(QStringLiteral(".local/share/applications"));
  QDir().mkpath(applications);
  // QFile::copy does not overwrite an existing file, so any old entry is removed first.
  QFile::remove(applications + QStringLiteral("/tarnvik-tune-garden.desktop"));
  QFile::copy(QStringLiteral(":/misc/tarnvik-tune-garden.desktop"), applications + QStringLiteral("/tarnvik-tune-garden.desktop"));
  // Exec=true runs the standard true program, which is on PATH, so xdg-mime accepts this second
  // entry as a valid default.
  base::WriteTestFile(applications + QStringLiteral("/other.desktop"),
                      QStringLiteral("[Desktop Entry]\nType=Application\nName=Other\nExec=true %U\n"));
  const QString program_dir = QFileInfo(QStringLiteral(TG_PROGRAM_PATH)).absolutePath();
  // The directory is prepended at most once per process; later calls find it already at the front.
  if (!qgetenv("PATH").startsWith(program_dir.toLocal8Bit())) {
    qputenv("PATH", program_dir.toLocal8Bit() + ':' + qgetenv("PATH"));
  }
}

}  // namespace

void DesktopTest::defaultClientRegisters() {
  QDir().mkpath(QDir::home().filePath(QStringLiteral(".config")));
  installDesktopFiles();
  // Each run starts without a list file.
  QFile::remove(listPath());
  // Off without a file: false, and nothing is made.
  QVERIFY(!service::setDefaultClient(false));
  QVERIFY(!QFile::exists(listPath()));
  QVERIFY(!service::isDefaultClient());

  QVERIFY(service::setDefaultClient(true));
  QVERIFY(service::isDefaultClient());
  const QString content = readAll();
  QStringList expected;
  for (const QString& type : kTypes) {
    expected << type + QStringLiteral("=tarnvik-tune-garden.desktop");
  }
  // Both groups must hold exactly the thirteen lines in kTypes order, with nothing else in them.
  QCOMPARE(groupLines(content, QStringLiteral("Default Applications")), expected);
  QCOMPARE(groupLines(content, QStringLiteral("Added Associations")), expected);
  // The desktop's own tool reads the same association.
  QCOMPARE(xdgDefault(QStringLiteral("audio/mpeg")), QStringLiteral("tarnvik-tune-garden.desktop"));
  QCOMPARE(xdgDefault(QStringLiteral("audio/x-wav")), QStringLiteral("tarnvik-tune-garden.desktop"));

  QVERIFY(service::setDefaultClient(false));
  QVERIFY(!service::isDefaultClient());
  // The groups stay, empty.
  const QString emptied = readAll();
  QVERIFY(emptied.contains(QLatin1String("[Default Applications]")));
  QVERIFY(groupLines(emptied, QStringLiteral("Default Applications")).isEmpty());
}

void DesktopTest::defaultClientLeavesOthers() {
  QDir().mkpath(QDir::home().filePath(QStringLiteral(".config")));
  const QString before = QString::fromUtf8(
      "# 用户的关联\n"
      "[Default Applications]\n"
      "video/mp4=player-ö.desktop\n"
      "audio/ogg=other.desktop;\n"
      "\n"
      "[Removed Associations]\n"
      "image/png=viewer.desktop\n");
  QVERIFY(base::WriteTestFile(listPath(), before));
  // Turning the program on overwrites the foreign audio/ogg=other.desktop entry; that is why
  // audio/ogg is gone entirely once the program is turned off.
  QVERIFY(service::setDefaultClient(true));
  QVERIFY(service::isDefaultClient());

  // Another program takes audio/flac, and a list of programs takes audio/x-wav.
  QString taken = readAll();
  const QString ours = QStringLiteral("=tarnvik-tune-garden.desktop");
  // The first occurrence lies in [Default Applications], the first group in the file.
  taken.replace(taken.indexOf(QStringLiteral("audio/flac") + ours), QString(QStringLiteral("audio/flac") + ours).size(),
                QStringLiteral("audio/flac=other.desktop"));
  const int added = taken.indexOf(QStringLiteral("[Added Associations]"));
  // Searching from the header picks the copy in [Added Associations], not the one in the group
  // above it.
  taken.replace(taken.indexOf(QStringLiteral("audio/x-wav") + ours, added),
                QString(QStringLiteral("audio/x-wav") + ours).size(),
                QStringLiteral("audio/x-wav=other.desktop;tarnvik-tune-garden.desktop;"));
  QVERIFY(base::WriteTestFile(listPath(), taken));
  // One type no longer names the program alone, so the program no longer counts as the default.
  QVERIFY(!service::isDefaultClient());

  QVERIFY(service::setDefaultClient(false));
  const QString after = readAll();
  // The other program keeps audio/flac; everything naming the program alone is gone; a
  // list naming others too stays; foreign keys, groups, comments and text survive.
  QCOMPARE(groupLines(after, QStringLiteral("Default Applications")),
           (QStringList{QString::fromUtf8("video/mp4=player-ö.desktop"), "audio/flac=other.desktop"}));
  QCOMPARE(groupLines(after, QStringLiteral("Added Associations")),
           QStringList{"audio/x-wav=other.desktop;tarnvik-tune-garden.desktop;"});
  QCOMPARE(groupLines(after, QStringLiteral("Removed Associations")), QStringList{"image/png=viewer.desktop"});
  QVERIFY(after.contains(QString::fromUtf8("# 用户的关联")));
  QVERIFY(!after.contains(QLatin1String("audio/ogg")));
  QCOMPARE(xdgDefault(QStringLiteral("audio/flac")), QStringLiteral("other.desktop"));
}
