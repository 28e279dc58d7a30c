/*
 * Forwards the page's download commands to the download manager as its request signals, and relays
 * the manager's cancel and progress signals back as this object's events. Each command rechecks
 * the manager through hasDownloads, so without it the command is dropped.
 */
#include "native/download.h"

#include <QDebug>

#include "base/required_peer.h"
#include "service/download_manager.h"

namespace native {

namespace {

bool hasDownloads(const Peers& peers) {
  return base::HasPeer(peers.downloadManager, "Download", "download manager");
}

}  // namespace

Download::Download(QObject* parent, const Peers& peers) : QObject(parent), peers_(peers) {
  setObjectName(QStringLiteral("download"));
  if (hasDownloads(peers_)) {
    // Only cancellation and progress are relayed from the manager; when it is missing, neither is
    // ever connected.
    connect(peers_.downloadManager, &service::DownloadManager::onCanceled, this, &Download::oncancel);
    connect(peers_.downloadManager, &service::DownloadManager::onProcess, this, &Download::onprocess);
  }
}

void Download::cancel(QString task_id) {
  if (hasDownloads(peers_)) {
    emit peers_.downloadManager->cancel(task_id);
  }
}

void Download::pause(QString task_id) {
  if (hasDownloads(peers_)) {
    emit peers_.downloadManager->pause(task_id);
  }
}

void Download::queryDownloadShecdule(QVariantList what) {
  qDebug() << "TODO [Download]::queryDownloadSchecdule()" << what;
}

void Download::start(QVariantMap task_info) {
  if (hasDownloads(peers_)) {
    emit peers_.downloadManager->download(task_info);
  }
}

}  // namespace native
