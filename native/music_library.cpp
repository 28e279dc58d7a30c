/*
 * Forwards the page's music library requests to three services: the local music manager, its SQL
 * slave and the metadata reader. It does this by emitting each service's own signals, and it
 * relays their answer signals back as this object's events. The constructor wires the answers
 * once. Each request method checks its service again, so a missing peer is logged at construction
 * and again on every request, and that request is then dropped with no answer. Only getLibraryPath
 * calls a service directly and returns its result.
 */
#include "native/music_library.h"

#include "base/required_peer.h"
#include "service/local_music_manager.h"
#include "service/local_music_slave.h"
#include "service/media_metadata.h"

namespace native {

namespace {

// Both the library version the page finds and the last one it knew.
const char kLibraryVersion[] = "3";

bool hasLibrary(const Peers& peers) {
  return base::HasPeer(peers.localMusicManager, "MusicLibrary", "local music manager");
}

bool hasSlave(const Peers& peers) {
  return base::HasPeer(peers.localMusicSlave, "MusicLibrary", "local music slave");
}

bool hasMetadata(const Peers& peers) {
  return base::HasPeer(peers.mediaMetadata, "MusicLibrary", "media metadata");
}

}  // namespace

MusicLibrary::MusicLibrary(QObject* parent, const Peers& peers) : QObject(parent), peers_(peers) {
  setObjectName(QStringLiteral("musiclibrary"));
  connectServices();
}

// The services' answers become this object's events, unchanged.
void MusicLibrary::connectServices() {
  // The init-statement takes the pointer before hasSlave checks it. A service missing here leaves
  // its answers unconnected for the whole life of this object.
  if (service::LocalMusicSlave* slave = peers_.localMusicSlave; hasSlave(peers_)) {
    connect(slave, &service::LocalMusicSlave::onExecSqlDone, this, &MusicLibrary::onexecsql);
  }
  if (service::LocalMusicManager* library = peers_.localMusicManager; hasLibrary(peers_)) {
    connect(library, &service::LocalMusicManager::onAddEnd, this, &MusicLibrary::onaddend);
    connect(library, &service::LocalMusicManager::onAddProgress, this, &MusicLibrary::onaddprogress);
    connect(library, &service::LocalMusicManager::onObserveLibrary, this, &MusicLibrary::onobserveLibrary);
    connect(library, &service::LocalMusicManager::onRemoveLibrary, this, &MusicLibrary::onremovelibrary);
    connect(library, &service::LocalMusicManager::onRemoveLibraryItems, this, &MusicLibrary::onremovelibraryitems);
  }
  if (service::MediaMetadata* metadata = peers_.mediaMetadata; hasMetadata(peers_)) {
    connect(metadata, &service::MediaMetadata::onReadAudioInfo, this, &MusicLibrary::onreadmusicinfo);
    connect(metadata, &service::MediaMetadata::onReadCueInfo, this, &MusicLibrary::onparsecueinfo);
  }
}

void MusicLibrary::addLibrary(const QString& library_path, int song_limit) {
  if (hasLibrary(peers_)) {
    // Requests are sent by emitting the manager's own signal, so nothing is returned here; any
    // answer comes back through the signals connected in connectServices.
    emit peers_.localMusicManager->addLibrary(library_path, song_limit);
  }
}

void MusicLibrary::execSql(const QString& id, const QString& statement) {
  if (hasSlave(peers_)) {
    emit peers_.localMusicSlave->execSql(id, statement);
  }
}

// A list of statements goes to the slave as one transaction under the same id, while a single
// statement goes as plain execSql. The slave's onExecSqlDone, relayed as onexecsql, is the only
// SQL answer path connected here.
void MusicLibrary::execSql(const QString& id, const QStringList& statements) {
  if (hasSlave(peers_)) {
    emit peers_.localMusicSlave->execTransaction(id, statements);
  }
}

QString MusicLibrary::getLibraryPath(const QString& library_path) {
  if (hasLibrary(peers_)) {
    // This is the one synchronous request: the manager answers directly, and without a manager the
    // page gets an empty string.
    return peers_.localMusicManager->getLibraryPath(library_path);
  }
  return QString();
}

void MusicLibrary::observeLibrary(const QString& library_path) {
  if (hasLibrary(peers_)) {
    emit peers_.localMusicManager->observeLibrary(library_path);
  }
}

void MusicLibrary::queryLibraryVersion() {
  // The version is answered through an event rather than a return value, with the same constant in
  // both positions.
  emit onquerylibraryversion(QLatin1String(kLibraryVersion), QLatin1String(kLibraryVersion));
}

void MusicLibrary::parseCueInfo(const QString& id, const QString& filepath, bool unused) {
  Q_UNUSED(unused);
  if (hasMetadata(peers_)) {
    emit peers_.mediaMetadata->readCueInfo(id, filepath);
  }
}

void MusicLibrary::readMusicInfo(const QString& id, const QString& filepath, bool unused) {
  Q_UNUSED(unused);
  if (hasMetadata(peers_)) {
    emit peers_.mediaMetadata->readAudioInfo(id, filepath);
  }
}

void MusicLibrary::removeLibrary(const QString& library_path) {
  if (hasLibrary(peers_)) {
    emit peers_.localMusicManager->removeLibrary(library_path);
  }
}

void MusicLibrary::removeLibraryItems(const QVariantList& items) {
  if (hasLibrary(peers_)) {
    emit peers_.localMusicManager->removeLibraryItems(items);
  }
}

void MusicLibrary::removeObserveLibrary(const QString& library_path) {
  if (hasLibrary(peers_)) {
    emit peers_.localMusicManager->removeObserveLibrary(library_path);
  }
}

}  // namespace native
