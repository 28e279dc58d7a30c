/*
 * Sets up the web engine the program embeds. prepareEnvironment runs before the application object
 * exists and writes the environment variables the engine reads. Those flags join the inherited
 * ones (with debugging switches removed), the command-line switches only the engine knows, and the
 * fixed switches. isSubProcess and runSubProcess send the engine's child processes of this
 * executable to the engine's entry, while initProfile and onContextInitialized prepare one
 * profile.
 */
#include "qtcef/browser/client_app_browser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QWebEngineProfile>

#include "base/file_util.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/common/xutils.h"

#include <climits>
#include <cstring>
#include <unistd.h>

// The web engine's own process entry, exported by its core library.
namespace QtWebEngineCore {
int processMain(int argc, const char** argv);
}

namespace qtcef {

const QStringList& ClientAppBrowser::schemeHostNames() {
  static const QStringList hosts = {
      QStringLiteral("cache"),   QStringLiteral("image"), QStringLiteral("localmusic"), QStringLiteral("native"),
      QStringLiteral("vireola"), QStringLiteral("skin"),  QStringLiteral("storage"),    QStringLiteral("upload"),
  };
  return hosts;
}

const QVector<ClientAppBrowser::CrossOriginEntry>& ClientAppBrowser::crossOriginWhitelist() {
  static const QVector<CrossOriginEntry> entries = {
      {QStringLiteral("http"), QStringLiteral("music.tarnvik.example")},
      {QStringLiteral("https"), QStringLiteral("music.tarnvik.example")},
      {QStringLiteral("https"), QStringLiteral("api.share-one.example")},
      {QStringLiteral("https"), QStringLiteral("open.share-two.example")},
      {QStringLiteral("https"), QStringLiteral("share-three.example")},
      {QStringLiteral("https"), QStringLiteral("graph.share-four.example")},
      {QStringLiteral("https"), QStringLiteral("graph.share-five.example")},
      {QStringLiteral("https"), QStringLiteral("api.share-four.example")},
      {QStringLiteral("http"), QStringLiteral("media.tarnvik.example")},
      {QStringLiteral("http"), QStringLiteral("engine-project.example")},
      {QStringLiteral("https"), QStringLiteral("open.messenger.example")},
  };
  return entries;
}

QByteArrayList ClientAppBrowser::commandLineSwitches() {
  // Web security stays on and insecure content stays blocked: only these two.
  return {"--allow-access-from-files", "--disable-plugins"};
}

bool ClientAppBrowser::isSubProcess(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // Any value after "--type=" counts, e.g. "--type=renderer"; argv[0] is skipped, since it is
    // the program path.
    if (std::strncmp(argv[i], "--type=", 7) == 0) {
      return true;
    }
  }
  return false;
}

int ClientAppBrowser::runSubProcess(int argc, char** argv) {
  // The engine finds its resources through the application object.
  QCoreApplication engine_process(argc, argv);
  return QtWebEngineCore::processMain(argc, const_cast<const char**>(argv));
}

bool ClientAppBrowser::isDebuggingSwitch(const QByteArray& argument) {
  // The check ignores case and matches anywhere after a leading dash, so
  // "--Remote-Debugging-Port=9222" and "-remote-debugging-pipe" are both caught, while a bare
  // value without a dash is kept.
  return argument.startsWith('-') && argument.toLower().contains("remote-debugging");
}

QByteArrayList ClientAppBrowser::inheritedFlagsWithoutDebugging(const QByteArray& flags) {
  QByteArrayList kept;
  // The engine splits the variable at white space, so the switches are split the same way.
  for (const QByteArray& flag : flags.simplified().split(' ')) {
    // simplified() leaves no empty piece except when the whole value is empty, where split yields
    // one empty array; the isEmpty check drops it.
    if (!flag.isEmpty() && !isDebuggingSwitch(flag)) {
      kept.append(flag);
    }
  }
  return kept;
}

void ClientAppBrowser::prepareEnvironment(const QList<QByteArray>& cef_arguments,
                                          const QList<QByteArray>& qt_arguments) {
  char self[PATH_MAX];
  // readlink writes no terminating null, so the path is taken by the returned length; on failure
  // (-1) or an empty result the variable keeps whatever value it inherited.
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length > 0) {
    qputenv("QTWEBENGINEPROCESS_PATH", QByteArray(self, int(length)));
  }

  QByteArrayList flags = inheritedFlagsWithoutDebugging(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
  // Qt WebEngine opens a debugging port from this variable alone.
  qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
  // Starting at 1 skips the program path. For example, cef_arguments {prog, --disable-gpu, --foo}
  // with qt_arguments {prog, --foo} adds only --disable-gpu. Switches already present among the
  // inherited flags are not deduplicated.
  for (int i = 1; i < cef_arguments.size(); ++i) {
    if (!qt_arguments.contains(cef_arguments.at(i))) {
      flags.append(cef_arguments.at(i));
    }
  }
  flags.append(commandLineSwitches());
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(' '));

  // This applies only as root and only when the variable is unset or empty; any non-empty value
  // the user set, even "0", is left alone.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
}

void ClientAppBrowser::initProfile(QWebEngineProfile* profile) {
  // Removing console.log discards the previous run's log; when the file does not exist,
  // QFile::remove just returns false.
  const QDir dir = file_util::EnsureSubDir(file_util::GetCacheDir(), QStringLiteral("Cef"));
  QFile::remove(dir.absoluteFilePath(QStringLiteral("console.log")));
  profile->setCachePath(dir.absoluteFilePath(QStringLiteral("Cache")));
  profile->setPersistentStoragePath(dir.absoluteFilePath(QStringLiteral("UserData")));
  profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
}

void ClientAppBrowser::onContextInitialized(QWebEngineProfile* profile) {
  SchemeHandler::installOn(profile);
  installXErrorHandlers();
}

}  // namespace qtcef
