#include "native/download.h"

#include <QDebug>

#include "app/application.h"
#include "service/download_manager.h"

namespace native {

Download::Download(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("download"));
  if (g_app && g_app->downloadManager) {
    connect(g_app->downloadManager, &service::DownloadManager::onCanceled, this, &Download::oncancel);
    connect(g_app->downloadManager, &service::DownloadManager::onProcess, this, &Download::onprocess);
  }
}

void Download::cancel(QString task_id) {
  if (g_app && g_app->downloadManager) {
    emit g_app->downloadManager->cancel(task_id);
  }
}

void Download::pause(QString task_id) {
  if (g_app && g_app->downloadManager) {
    emit g_app->downloadManager->pause(task_id);
  }
}

void Download::queryDownloadShecdule(QVariantList what) {
  qDebug() << "TODO [Download]::queryDownloadSchecdule()" << what;
}

void Download::start(QVariantMap task_info) {
  if (g_app && g_app->downloadManager) {
    emit g_app->downloadManager->download(task_info);
  }
}

}  // namespace native
