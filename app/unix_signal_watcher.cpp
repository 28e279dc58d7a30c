/*
 * Forwards SIGTERM and SIGINT from a signal handler through a socket pair to a QSocketNotifier,
 * whose readSignal emits terminationRequested with the signal number on the watcher's thread.
 */
#include "app/unix_signal_watcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The pipe is process-wide because a signal handler can reach nothing else.
int g_signal_fds[2] = {-1, -1};

void onUnixSignal(int signal_number) {
  const char byte = static_cast<char>(signal_number);
  // Only write is called here because the handler may interrupt any code; each signal becomes one
  // byte written to the pair's first end and read from the second.
  const ssize_t written = ::write(g_signal_fds[0], &byte, 1);
  (void)written;
}

}  // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject* parent) : QObject(parent) {
  // The pair is created once per process and a second watcher reuses it; if creation fails,
  // neither notifier nor handlers are installed and the watcher never emits.
  if (g_signal_fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signal_fds) != 0) {
    return;
  }
  notifier_ = new QSocketNotifier(g_signal_fds[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &UnixSignalWatcher::readSignal);

  struct sigaction action = {};
  action.sa_handler = onUnixSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// Restores the default action for both signals, so a signal after the watcher is gone ends the
// process.
UnixSignalWatcher::~UnixSignalWatcher() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void UnixSignalWatcher::readSignal() {
  char byte = 0;
  if (::read(g_signal_fds[1], &byte, 1) == 1) {
    emit terminationRequested(static_cast<unsigned char>(byte));
  }
}
