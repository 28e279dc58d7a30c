#pragma once

#include <QByteArray>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineUrlRequestJob;

namespace qtcef {

// Registers the program's "vireola" scheme with the web engine. Must run before the
// QApplication exists.
void RegisterCustomSchemes();

// Answers every request on "vireola://": the compiled-in web application and the files
// that the native side makes for the page. Install it on the profile for "vireola".
class SchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  explicit SchemeHandler(QObject* parent = nullptr);
  ~SchemeHandler() override;

  void requestStarted(QWebEngineUrlRequestJob* job) override;

  // The MIME type for a file name, by its extension (case-sensitive).
  static QByteArray mimeTypeForExtension(const QString& file_name);

  // Answers job with the whole file at path (a file system or Qt resource path); false,
  // leaving the job unanswered, when the file does not exist or cannot be read.
  static bool serveLocalFile(QWebEngineUrlRequestJob* job, const QString& path);

 private:
  void handleVireolaHost(QWebEngineUrlRequestJob* job, const QUrl& url);
};

}  // namespace qtcef
