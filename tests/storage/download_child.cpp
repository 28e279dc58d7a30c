// Runs one song download through the program's download manager and prints each
// progress report; the storage tests kill it mid-way to check the resume record.
// Usage: storage_download_child <download folder> <task id> <url> <rel_path>
#include <QDir>
#include <QTextStream>
#include <QThread>

#include "app/application.h"
#include "service/album_cover_cache.h"
#include "service/download_manager.h"
#include "service/settings_manager.h"
#include "service/storage_manager.h"
#include "service/thread_manager.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    return 2;
  }
  Application app(argc, argv);
  g_app = &app;
  const QString folder = QString::fromLocal8Bit(argv[1]);
  app.threadManager = new service::ThreadManager;
  app.settingsManager = new service::SettingsManager;
  app.albumCoverCache = new service::AlbumCoverCache;
  app.storageManager = new service::StorageManager;
  app.downloadManager = new service::DownloadManager;

  emit app.storageManager->init(folder, 1.0);
  while (app.storageManager->getDownloadDir().absolutePath() != QDir(folder).absolutePath()) {
    QThread::msleep(5);
  }
  QObject::connect(app.downloadManager, &service::DownloadManager::onProcess, &app,
                   [](const QString& id, const QVariantMap& progress) {
                     QTextStream(stdout) << id << ' ' << progress.value(QStringLiteral("down")).toLongLong()
                                         << Qt::endl;
                     if (progress.value(QStringLiteral("islast")).toInt() == 1) {
                       QCoreApplication::exit(0);
                     }
                   });
  QObject::connect(app.downloadManager, &service::DownloadManager::onError, &app,
                   [] { QCoreApplication::exit(1); });
  emit app.downloadManager->download({{QStringLiteral("id"), QString::fromLocal8Bit(argv[2])},
                                      {QStringLiteral("url"), QString::fromLocal8Bit(argv[3])},
                                      {QStringLiteral("rel_path"), QString::fromLocal8Bit(argv[4])}});
  const int result = app.exec();
  app.deleteManagers();
  g_app = nullptr;
  return result;
}
