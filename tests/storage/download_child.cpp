// Runs one song download through the program's download manager and prints each
// progress report; the storage tests kill it mid-way to check the resume record.
// Usage: storage_download_child <download folder> <task id> <url> <rel_path>
#include <QDir>
#include <QTextStream>
#include <QThread>

#include "app/application.h"
#include "service/download_manager.h"
#include "service/storage_manager.h"
#include "tests/common/wired_managers.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    return 2;
  }
  Application app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  tests::WiredManagers managers({ManagerId::downloadManager});

  emit managers.storageManager->init(folder, 1.0);
  while (managers.storageManager->getDownloadDir().absolutePath() != QDir(folder).absolutePath()) {
    QThread::msleep(5);
  }
  QObject::connect(managers.downloadManager, &service::DownloadManager::onProcess, &app,
                   [](const QString& id, const QVariantMap& progress) {
                     QTextStream(stdout) << id << ' ' << progress.value(QStringLiteral("down")).toLongLong()
                                         << Qt::endl;
                     if (progress.value(QStringLiteral("islast")).toInt() == 1) {
                       QCoreApplication::exit(0);
                     }
                   });
  QObject::connect(managers.downloadManager, &service::DownloadManager::onError, &app,
                   [] { QCoreApplication::exit(1); });
  emit managers.downloadManager->download({{QStringLiteral("id"), QString::fromLocal8Bit(argv[2])},
                                      {QStringLiteral("url"), QString::fromLocal8Bit(argv[3])},
                                      {QStringLiteral("rel_path"), QString::fromLocal8Bit(argv[4])}});
  const int result = app.exec();
  managers.destroyAll();
  return result;
}
