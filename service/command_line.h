#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QCommandLineParser;
class QCoreApplication;

namespace service {

// The program's own start-up switches, parsed once, turned into the query text that
// the entry page is opened with.
class CommandLine : public QObject {
  Q_OBJECT

 public:
  CommandLine();
  // Parses the given arguments in place of the application's.
  explicit CommandLine(const QStringList& arguments);
  ~CommandLine() override;

  QString webArgument() const;

 private:
  void initOptions(const QStringList& arguments);

  QCommandLineParser* parser_;
};

}  // namespace service

// The first music file named on the command line, or an empty text.
QString getLocalMediaFile(const QCoreApplication* app);
QString getLocalMediaFile(const QStringList& arguments);
