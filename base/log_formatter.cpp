/*
 * The constructor parses the format once into a list of tokens, each literal text or a field;
 * format then walks the tokens for each message, filling every field and padding it to its width.
 * levelName and severity map Qt message types to the words and ranks the appenders use.
 */
#include "base/log_formatter.h"

namespace base {

namespace {

const char kDefaultTimeFormat[] = "yyyy-MM-ddTHH:mm:ss.zzz";

}  // namespace

LogFormatter::LogFormatter(const QString& format) {
  QString literal;
  auto flushLiteral = [this, &literal] {
    if (!literal.isEmpty()) {
      Token token;
      token.text = literal;
      tokens_.append(token);
      literal.clear();
    }
  };
  int i = 0;
  while (i < format.size()) {
    // A placeholder needs a closing brace after "%{"; without one, or for a name not in kFields,
    // only the "%" is copied as a literal and scanning resumes at the next character, so "%{foo}"
    // appears verbatim.
    const int close = format.indexOf(QLatin1Char('}'), i + 2);
    if (!format.midRef(i).startsWith(QLatin1String("%{")) || close < 0) {
      literal += format.at(i++);
      continue;
    }
    QString name = format.mid(i + 2, close - i - 2);
    int width = 0;
    const int colon = name.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
      bool ok = false;
      // "type:-7" gives width -7; text after the colon that is no number leaves width 0, meaning
      // no padding.
      width = name.midRef(colon + 1).toInt(&ok);
      if (!ok) {
        width = 0;
      }
      name.truncate(colon);
    }
    static const struct {
      const char* name;
      Field field;
    } kFields[] = {{"time", Field::Time},       {"type", Field::Type},         {"Type", Field::TypeUpper},
                   {"file", Field::File},       {"File", Field::FullFile},     {"line", Field::Line},
                   {"function", Field::Function}, {"message", Field::Message}};
    Token token;
    bool known = false;
    for (const auto& entry : kFields) {
      if (name == QLatin1String(entry.name)) {
        token.field = entry.field;
        known = true;
      }
    }
    if (!known) {
      literal += format.at(i++);
      continue;
    }
    flushLiteral();
    token.width = width;
    i = close + 1;
    // Only time takes an argument, in a brace pair right after it: "%{time}{HH:mm}" uses "HH:mm",
    // while a bare "%{time}" uses kDefaultTimeFormat.
    if (token.field == Field::Time) {
      token.text = QLatin1String(kDefaultTimeFormat);
      const int arg_close = format.indexOf(QLatin1Char('}'), i);
      if (i < format.size() && format.at(i) == QLatin1Char('{') && arg_close > i) {
        token.text = format.mid(i + 1, arg_close - i - 1);
        i = arg_close + 1;
      }
    }
    tokens_.append(token);
  }
  flushLiteral();
}

QString LogFormatter::format(QtMsgType type, const char* file, int line, const char* function,
                             const QString& message, const QDateTime& time) const {
  QString out;
  for (const Token& token : tokens_) {
    QString field;
    switch (token.field) {
      case Field::Literal:
        out += token.text;
        continue;
      case Field::Time:
        field = time.toString(token.text);
        break;
      case Field::Type:
        field = levelName(type);
        break;
      case Field::TypeUpper:
        field = levelName(type).toUpper();
        break;
      case Field::File: {
        const QString path = QString::fromUtf8(file ? file : "");
        // lastIndexOf gives -1 for a name without a slash, so mid(0) keeps the whole name.
        field = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        break;
      }
      case Field::FullFile:
        field = QString::fromUtf8(file ? file : "");
        break;
      case Field::Line:
        field = QString::number(line);
        break;
      case Field::Function:
        field = QString::fromUtf8(function ? function : "");
        break;
      case Field::Message:
        field = message;
        break;
    }
    // QString::arg pads with spaces on the left for a positive width and on the right for a
    // negative one.
    out += token.width == 0 ? field : QStringLiteral("%1").arg(field, token.width);
  }
  return out;
}

QString LogFormatter::levelName(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return QStringLiteral("Debug");
    case QtInfoMsg:
      return QStringLiteral("Info");
    case QtWarningMsg:
      return QStringLiteral("Warning");
    case QtCriticalMsg:
      return QStringLiteral("Error");
    case QtFatalMsg:
      return QStringLiteral("Fatal");
  }
  // Reached only for a value outside the five types, which is then named, and on 824 ranked, as
  // debug.
  return QStringLiteral("Debug");
}

int LogFormatter::severity(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return 0;
    case QtInfoMsg:
      return 1;
    case QtWarningMsg:
      return 2;
    case QtCriticalMsg:
      return 3;
    case QtFatalMsg:
      return 4;
  }
  return 0;
}

}  // namespace base
