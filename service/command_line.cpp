/*
 * Registers the program's value-taking switches on a QCommandLineParser owned by the object and
 * parses the arguments once, in the constructor; webArgument then reads only that parsed state.
 * The "moverun" start-up mode gets a fixed migration query built from the move paths, while any
 * other run passes along each switch that was set. getLocalMediaFile uses its own parser and looks
 * only at positional arguments.
 */
#include "service/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include "base/file_util.h"

namespace service {

namespace {

const char kStartupOption[] = "vireola-startup";

// Values go out as UTF-8 percent-encoded text, so "&", "=" and spaces in paths cannot break the
// query; e.g. "a b" becomes "a%20b".
QString percentEncoded(const QString& text) {
  return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

}  // namespace

CommandLine::CommandLine() : CommandLine(QCoreApplication::arguments()) {}

CommandLine::CommandLine(const QStringList& arguments) : parser_(new QCommandLineParser()) {
  setObjectName(QStringLiteral("command_line"));
  initOptions(arguments);
}

CommandLine::~CommandLine() {
  delete parser_;
}

void CommandLine::initOptions(const QStringList& arguments) {
  const struct {
    const char* name;
    const char* description;
  } options[] = {
      {kStartupOption, QT_TR_NOOP("Startup mode.")},
      {"require", QT_TR_NOOP("Is required or not")},
      {"movesrc", QT_TR_NOOP("Old path to download folder")},
      {"movedest", QT_TR_NOOP("New path to download folder")},
      {"webargument", QT_TR_NOOP("Options used at webview")},
  };
  for (const auto& option : options) {
    const QString name = QLatin1String(option.name);
    // Each switch takes a value named after itself with no default, so value() gives an empty text
    // when the switch is absent.
    parser_->addOption(QCommandLineOption(name, tr(option.description), name, QString()));
  }
  // Unknown switches and malformed values are ignored: nothing is printed.
  parser_->parse(arguments);
}

QString CommandLine::webArgument() const {
  QString query;
  const QString startup = QLatin1String(kStartupOption);
  if (parser_->isSet(startup) && parser_->value(startup) == QLatin1String("moverun")) {
    query = QStringLiteral("action=migrate") + QStringLiteral("&src=") +
            percentEncoded(parser_->value(QStringLiteral("movesrc"))) + QStringLiteral("&dest=") +
            percentEncoded(parser_->value(QStringLiteral("movedest"))) + QStringLiteral("&require=1") +
            QStringLiteral("&") + startup + QStringLiteral("=") + QStringLiteral("moverun");
  } else {
    // Example: "--require=yes" alone yields "require=yes&", which the trim below turns into
    // "require=yes".
    for (const QString& name : parser_->optionNames()) {
      if (parser_->isSet(name)) {
        query += name + QLatin1Char('=') + percentEncoded(parser_->value(name)) + QLatin1Char('&');
      }
    }
  }
  if (query.endsWith(QLatin1Char('&'))) {
    query.chop(1);
  }
  return query;
}

}  // namespace service

// The app argument is ignored; the application's own argument list is read.
QString getLocalMediaFile(const QCoreApplication* /*app*/) {
  return getLocalMediaFile(QCoreApplication::arguments());
}

QString getLocalMediaFile(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("Play a local media file."), QString());
  parser.parse(arguments);
  for (const QString& candidate : parser.positionalArguments()) {
    if (file_util::IsMusicFile(candidate)) {
      return candidate;
    }
  }
  return QString();
}
