#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>
#include <QtGlobal>

namespace base {

// Turns one log message into a line by a format string of placeholders:
// "%{time}{MM-dd, HH:mm:ss}", "%{type}", "%{Type}" (upper case), "%{file}" (file name
// only), "%{File}" (with its path), "%{line}", "%{function}", "%{message}". A width
// after a colon pads the field, a negative width on the right ("%{type:-7}").
// Anything else is copied as it stands. Immutable once built: callable from any thread.
class LogFormatter {
 public:
  explicit LogFormatter(const QString& format);

  QString format(QtMsgType type, const char* file, int line, const char* function, const QString& message,
                 const QDateTime& time) const;

  // The level's name as the log writes it ("Debug", "Warning", "Error", ...).
  static QString levelName(QtMsgType type);
  // Severity rank of a Qt message type: debug < info < warning < critical < fatal.
  static int severity(QtMsgType type);

 private:
  enum class Field { Literal, Time, Type, TypeUpper, File, FullFile, Line, Function, Message };
  struct Token {
    Field field = Field::Literal;
    QString text;  // the literal, or the time format
    int width = 0;
  };

  QVector<Token> tokens_;
};

}  // namespace base
