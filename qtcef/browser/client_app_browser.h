#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <QVector>

class QWebEngineProfile;

namespace qtcef {

// What the program sets up of the browser engine for every browser: its switches, its
// storage and its start-up work once the engine exists.
class ClientAppBrowser {
 public:
  struct CrossOriginEntry {
    QString protocol;
    QString domain;
  };

  // The host words of the "vireola" scheme.
  static const QStringList& schemeHostNames();
  // Remote origins the program's pages were meant to reach across origins. The engine
  // offers no way to lift its cross-origin checks, so this stays a table: those hosts
  // answer the pages where their own CORS headers allow it.
  static const QVector<CrossOriginEntry>& crossOriginWhitelist();

  // Switches the engine gets in every process.
  static QByteArrayList commandLineSwitches();

  // Keeps the profile's cache, storage and cookies (session cookies too) under
  // `cef_dir`: "Cache" and "UserData".
  static void initProfile(QWebEngineProfile* profile, const QString& cef_dir);

  // Work for once the engine runs in the browser process: the scheme server answers
  // "vireola://" on `profile`.
  static void onContextInitialized(QWebEngineProfile* profile);
};

}  // namespace qtcef
