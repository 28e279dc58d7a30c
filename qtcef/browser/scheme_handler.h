#pragma once

#include <QByteArray>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

#include "qtcef/browser/storage_manager_scheme_storage.h"
#include "qtcef/browser/sync_method_handler.h"

class QNetworkAccessManager;
class QWebEngineProfile;
class QUrl;
class QWebEngineUrlRequestJob;

namespace service {
class StorageManager;
}

namespace qtcef {

// Registers the program's "vireola" scheme with the web engine. Must run before the
// QApplication exists.
void RegisterCustomSchemes();

// Answers every request on "vireola://": the compiled-in web application and its skins,
// the files that the native side makes for the page (temporary copies, album covers,
// scaled pictures), picture uploads and the page's synchronous helpers. Install it on
// the profile for "vireola". Runs on the GUI thread: slow work answers its job later.
class SchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  explicit SchemeHandler(QObject* parent = nullptr);
  ~SchemeHandler() override;

  // The profile's handler for "vireola", made and installed on the first call.
  static SchemeHandler* installOn(QWebEngineProfile* profile);

  // The page storage behind the cover, image and temporary-storage addresses: the
  // program's storage manager unless another is set here (null restores it). Not owned;
  // must outlive the handler.
  void setStorage(SchemeStorage* storage);
  // The program's storage manager behind the default page storage; null once it is
  // about to go. Handed over by the wiring place.
  void setStorageManager(service::StorageManager* storage);

  void requestStarted(QWebEngineUrlRequestJob* job) override;

  // The MIME type for a file name, by its extension (case-sensitive).
  static QByteArray mimeTypeForExtension(const QString& file_name);

  // Answers job with the whole file at path (a file system or Qt resource path); false,
  // leaving the job unanswered, when the file does not exist or cannot be read.
  static bool serveLocalFile(QWebEngineUrlRequestJob* job, const QString& path);

 private:
  void handleVireolaHost(QWebEngineUrlRequestJob* job, const QUrl& url);
  void handleTempStorage(QWebEngineUrlRequestJob* job, const QUrl& url);
  void handleSkinHost(QWebEngineUrlRequestJob* job, const QUrl& url);
  void handleCacheHost(QWebEngineUrlRequestJob* job, const QUrl& url);
  void handleImageHost(QWebEngineUrlRequestJob* job, const QUrl& url);
  void handleNativeHost(QWebEngineUrlRequestJob* job, const QUrl& url);

  // Runs work (which returns a file path) on a worker thread and serves its result to
  // job, unless the job has gone meanwhile; an empty or missing result fails the job,
  // after on_empty has run.
  template <typename Work, typename OnEmpty>
  void serveLater(QWebEngineUrlRequestJob* job, Work work, OnEmpty on_empty);

  StorageManagerSchemeStorage storage_manager_;
  SchemeStorage* storage_ = &storage_manager_;
  QNetworkAccessManager* network_ = nullptr;
  SyncMethodHandler sync_methods_;
};

}  // namespace qtcef
