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
  // Whether an argument would open the engine's remote debugging (a port, pipe or
  // address in any case, with one dash or two): nothing may open an unauthenticated
  // door into the program's pages, whatever the command line or environment says.
  static bool isDebuggingSwitch(const QByteArray& argument);
  // An inherited QTWEBENGINE_CHROMIUM_FLAGS value split into switches, without the
  // debugging ones.
  static QByteArrayList inheritedFlagsWithoutDebugging(const QByteArray& flags);

  // The engine starts this same executable for its sub-processes ("--type=renderer",
  // ...): such a process runs only the engine's entry and returns its exit code.
  static bool isSubProcess(int argc, char** argv);
  static int runSubProcess(int argc, char** argv);

  // Before the application exists: the engine's sub-processes are this executable, it
  // gets the switches meant for it alone (those of its own list that Qt's list lacks,
  // such as "--disable-gpu") and the fixed switches, and its sandbox stays on unless
  // the program runs as root, where it cannot start.
  static void prepareEnvironment(const QList<QByteArray>& cef_arguments, const QList<QByteArray>& qt_arguments);

  // Keeps the profile's cache, storage and cookies (session cookies too) in "Cache" and
  // "UserData" of the folder "Cef" in the cache root; the old engine log there goes.
  static void initProfile(QWebEngineProfile* profile);

  // Work for once the engine runs in the browser process: the scheme server answers
  // "vireola://" on `profile`.
  static void onContextInitialized(QWebEngineProfile* profile);
};

}  // namespace qtcef
