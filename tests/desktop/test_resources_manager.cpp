#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "base/file_util.h"
#include "service/font_query.h"
#include "service/resources_manager.h"
#include "service/settings_manager.h"
#include "tests/desktop/desktop_test.h"

namespace {

// The manager on a worker thread of its own, as the program runs it. Its answers are
// emitted there and may come before a QSignalSpy::wait would start: waits poll counts.
struct ResourcesOnThread {
  ResourcesOnThread() : manager(new service::ResourcesManager(&settings)) {
    thread.start();
    manager->moveToThread(&thread);
  }
  ~ResourcesOnThread() {
    thread.quit();
    thread.wait(30000);
    delete manager;
  }
  service::SettingsManager settings;
  QThread thread;
  service::ResourcesManager* manager;
};

// df's total and available bytes of the file system that holds path.
QPair<qint64, qint64> dfBytes(const QString& path) {
  const auto result = desktop_test::runTool(QStringLiteral("df"), {QStringLiteral("-B1"),
                                                                   QStringLiteral("--output=size,avail"), path});
  const QStringList fields = result.out.split(QLatin1Char('\n')).value(1).simplified().split(QLatin1Char(' '));
  return {fields.value(0).toLongLong(), fields.value(1).toLongLong()};
}

}  // namespace

void DesktopTest::osVersionAndDiskSpace() {
  ResourcesOnThread resources;
  QCOMPARE(resources.manager->objectName(), QStringLiteral("resources_manager"));
  QSignalSpy os(resources.manager, &service::ResourcesManager::onQueryOsVersion);
  emit resources.manager->queryOsVersion();
  QTRY_VERIFY_WITH_TIMEOUT(os.count() >= 1, 20000);
  QSettings release(QStringLiteral("/etc/lsb-release"), QSettings::IniFormat);
  QCOMPARE(os.at(0).at(0).toString(), release.value("DISTRIB_DESCRIPTION", "unknown").toString());

  QSignalSpy space(resources.manager, &service::ResourcesManager::onGetDiskSpace);
  const QString cache_root = file_util::GetCacheDir().absolutePath();
  for (const QString& path : {QString(), QStringLiteral("/"), cache_root}) {
    space.clear();
    emit resources.manager->getDiskSpace(path);
    QTRY_VERIFY_WITH_TIMEOUT(space.count() >= 1, 20000);
    const QString text = space.at(0).at(0).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\{\"total\": \\d+, \"free\": \\d+\\}$")).match(text).hasMatch(),
             qPrintable(text));
    const QJsonObject answer = QJsonDocument::fromJson(text.toUtf8()).object();
    const auto df = dfBytes(path.isEmpty() ? cache_root : path);
    QCOMPARE(qint64(answer.value("total").toDouble()), df.first);
    // Free space moves while other tests write: within 64 MiB of df's figure.
    QVERIFY2(qAbs(qint64(answer.value("free").toDouble()) - df.second) < (64 << 20), qPrintable(text));
  }
  // A path that does not exist answers zeros, with the warning naming the path.
  space.clear();
  QTest::ignoreMessage(QtWarningMsg, "[ResourceManager]::getDiskSpace() failed to call statvfs: \"/no/such/place\"");
  emit resources.manager->getDiskSpace(QStringLiteral("/no/such/place"));
  QTRY_VERIFY_WITH_TIMEOUT(space.count() >= 1, 20000);
  QCOMPARE(space.at(0).at(0).toString(), QStringLiteral("{\"total\": 0, \"free\": 0}"));
}

void DesktopTest::deviceIdKeptInSettings() {
  QString first;
  {
    ResourcesOnThread resources;
    QSignalSpy id(resources.manager, &service::ResourcesManager::onGetDeviceId);
    QSignalSpy ad_id(resources.manager, &service::ResourcesManager::onGetADDeviceID);
    emit resources.manager->getDeviceId();
    emit resources.manager->getADDeviceID();
    QTRY_VERIFY_WITH_TIMEOUT(id.count() >= 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(ad_id.count(), 1, 20000);
    first = id.at(0).at(0).toString();
    QCOMPARE(first.size(), 52);
    QCOMPARE(ad_id.at(0).at(0).toString(), first);
    QCOMPARE(resources.settings.value(QStringLiteral("NativeOS"), QStringLiteral("device-id")).toString(), first);
  }
  {
    // A later run reads the stored id, whatever the machine would compute now.
    service::SettingsManager settings;
    settings.setValue(QStringLiteral("NativeOS"), QStringLiteral("device-id"), QStringLiteral("stored-id"));
    ResourcesOnThread resources;
    QSignalSpy id(resources.manager, &service::ResourcesManager::onGetDeviceId);
    emit resources.manager->getDeviceId();
    QTRY_VERIFY_WITH_TIMEOUT(id.count() >= 1, 20000);
    QCOMPARE(id.at(0).at(0).toString(), QStringLiteral("stored-id"));
  }
  {
    // Without a stored id a new one is made and stored again.
    QSettings file(service::SettingsManager::settingsFilePath(), QSettings::IniFormat);
    file.remove(QStringLiteral("NativeOS/device-id"));
    file.sync();
    ResourcesOnThread resources;
    QSignalSpy id(resources.manager, &service::ResourcesManager::onGetADDeviceID);
    emit resources.manager->getADDeviceID();
    QTRY_VERIFY_WITH_TIMEOUT(id.count() >= 1, 20000);
    QCOMPARE(id.at(0).at(0).toString(), first);
    QCOMPARE(resources.settings.value(QStringLiteral("NativeOS"), QStringLiteral("device-id")).toString(), first);
  }
}

void DesktopTest::chineseFonts() {
  // The CJK font of the package list names itself in Chinese for zh-cn.
  const QStringList fonts = service::QueryFontByLang(QStringLiteral("zh-cn"));
  QVERIFY2(fonts.contains(QString::fromUtf8("文泉驿正黑")), qPrintable(fonts.join(',')));
  QStringList unique = fonts;
  QCOMPARE(unique.removeDuplicates(), 0);
  // A Latin-only font is not among them.
  QVERIFY(!fonts.contains(QStringLiteral("DejaVu Sans")));
  // fc-list agrees: every listed name is a zh-cn family name of a zh-cn font.
  const auto fc = desktop_test::runTool(QStringLiteral("fc-list"), {QStringLiteral(":lang=zh-cn"),
                                                                    QStringLiteral("family")});
  for (const QString& font : fonts) {
    QVERIFY2(fc.out.contains(font), qPrintable(font));
  }

  ResourcesOnThread resources;
  QSignalSpy listed(resources.manager, &service::ResourcesManager::onQuerySystemFonts);
  emit resources.manager->querySystemFonts();
  QTRY_VERIFY_WITH_TIMEOUT(listed.count() >= 1, 20000);
  QCOMPARE(listed.at(0).at(0).toString(), QStringLiteral("success"));
  QCOMPARE(listed.at(0).at(1).toStringList(), fonts);

  // Checked in the order asked, exact and case-sensitive, repeats answered twice.
  QSignalSpy checked(resources.manager, &service::ResourcesManager::onCheckNativeSupportFonts);
  const QString zenhei = QString::fromUtf8("文泉驿正黑");
  emit resources.manager->checkNativeSupportFonts(
      {QStringLiteral("No Such Font"), zenhei, QStringLiteral("WenQuanYi Zen Hei"), zenhei});
  QTRY_VERIFY_WITH_TIMEOUT(checked.count() >= 1, 20000);
  QCOMPARE(checked.at(0).at(0).toString(), QStringLiteral("success"));
  QCOMPARE(checked.at(0).at(1).toStringList(), (QStringList{zenhei, zenhei}));
}
