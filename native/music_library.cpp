#include "native/music_library.h"

#include "app/application.h"
#include "service/local_music_manager.h"
#include "service/local_music_slave.h"
#include "service/media_metadata.h"

namespace native {

namespace {

// Both the library version the page finds and the last one it knew.
const char kLibraryVersion[] = "3";

}  // namespace

MusicLibrary::MusicLibrary(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("musiclibrary"));
  connectServices();
}

// The services' answers become this object's events, unchanged. A service that does
// not exist (a program part started without it) simply has no answers to pass on.
void MusicLibrary::connectServices() {
  if (!g_app) {
    return;
  }
  if (service::LocalMusicSlave* slave = g_app->localMusicSlave) {
    connect(slave, &service::LocalMusicSlave::onExecSqlDone, this, &MusicLibrary::onexecsql);
  }
  if (service::LocalMusicManager* library = g_app->localMusicManager) {
    connect(library, &service::LocalMusicManager::onAddEnd, this, &MusicLibrary::onaddend);
    connect(library, &service::LocalMusicManager::onAddProgress, this, &MusicLibrary::onaddprogress);
    connect(library, &service::LocalMusicManager::onObserveLibrary, this, &MusicLibrary::onobserveLibrary);
    connect(library, &service::LocalMusicManager::onRemoveLibrary, this, &MusicLibrary::onremovelibrary);
    connect(library, &service::LocalMusicManager::onRemoveLibraryItems, this, &MusicLibrary::onremovelibraryitems);
  }
  if (service::MediaMetadata* metadata = g_app->mediaMetadata) {
    connect(metadata, &service::MediaMetadata::onReadAudioInfo, this, &MusicLibrary::onreadmusicinfo);
    connect(metadata, &service::MediaMetadata::onReadCueInfo, this, &MusicLibrary::onparsecueinfo);
  }
}

void MusicLibrary::addLibrary(const QString& library_path, int song_limit) {
  if (g_app && g_app->localMusicManager) {
    emit g_app->localMusicManager->addLibrary(library_path, song_limit);
  }
}

void MusicLibrary::execSql(const QString& id, const QString& statement) {
  if (g_app && g_app->localMusicSlave) {
    emit g_app->localMusicSlave->execSql(id, statement);
  }
}

void MusicLibrary::execSql(const QString& id, const QStringList& statements) {
  if (g_app && g_app->localMusicSlave) {
    emit g_app->localMusicSlave->execTransaction(id, statements);
  }
}

QString MusicLibrary::getLibraryPath(const QString& library_path) {
  if (g_app && g_app->localMusicManager) {
    return g_app->localMusicManager->getLibraryPath(library_path);
  }
  return QString();
}

void MusicLibrary::observeLibrary(const QString& library_path) {
  if (g_app && g_app->localMusicManager) {
    emit g_app->localMusicManager->observeLibrary(library_path);
  }
}

void MusicLibrary::queryLibraryVersion() {
  emit onquerylibraryversion(QLatin1String(kLibraryVersion), QLatin1String(kLibraryVersion));
}

void MusicLibrary::parseCueInfo(const QString& id, const QString& filepath, bool unused) {
  Q_UNUSED(unused);
  if (g_app && g_app->mediaMetadata) {
    emit g_app->mediaMetadata->readCueInfo(id, filepath);
  }
}

void MusicLibrary::readMusicInfo(const QString& id, const QString& filepath, bool unused) {
  Q_UNUSED(unused);
  if (g_app && g_app->mediaMetadata) {
    emit g_app->mediaMetadata->readAudioInfo(id, filepath);
  }
}

void MusicLibrary::removeLibrary(const QString& library_path) {
  if (g_app && g_app->localMusicManager) {
    emit g_app->localMusicManager->removeLibrary(library_path);
  }
}

void MusicLibrary::removeLibraryItems(const QVariantList& items) {
  if (g_app && g_app->localMusicManager) {
    emit g_app->localMusicManager->removeLibraryItems(items);
  }
}

void MusicLibrary::removeObserveLibrary(const QString& library_path) {
  if (g_app && g_app->localMusicManager) {
    emit g_app->localMusicManager->removeObserveLibrary(library_path);
  }
}

}  // namespace native
