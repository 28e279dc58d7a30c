#pragma once

#include <QByteArray>
#include <QList>

// An argument vector owned by main: the kept arguments and a null-terminated array of
// pointers into them, built once after the last argument was added.
class ArgumentList {
 public:
  ArgumentList() = default;
  ArgumentList(const ArgumentList&) = delete;
  ArgumentList& operator=(const ArgumentList&) = delete;
  ~ArgumentList();

  void append(const QByteArray& argument);
  // Builds argv; no argument may be added afterwards.
  void build();

  int& argc() { return argc_; }
  char** argv() { return argv_; }
  const QList<QByteArray>& strings() const { return strings_; }

 private:
  QList<QByteArray> strings_;
  char** argv_ = nullptr;
  int argc_ = 0;
};

// The browser engine's arguments: the program's own switches and any remote-debugging
// switch are dropped (no debugging port is ever opened), and the GPU is disabled unless
// the settings enable hardware acceleration.
void buildCefArguments(ArgumentList& out, int argc, char** argv);
// Qt's arguments: everything but the "--disable-gpu" switches.
void buildQtArguments(ArgumentList& out, int argc, char** argv);
