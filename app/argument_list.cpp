/*
 * Splits main's arguments into two owned argument vectors, one for the browser engine and one for
 * Qt. Each ArgumentList keeps copies of the kept arguments, and build lays a null-terminated char*
 * array over those copies, so every append must come before build.
 */
#include "app/argument_list.h"

#include <cstring>

#include "qtcef/browser/client_app_browser.h"
#include "service/settings_manager.h"

ArgumentList::~ArgumentList() {
  delete[] argv_;
}

void ArgumentList::append(const QByteArray& argument) {
  Q_ASSERT(!argv_);
  strings_.append(argument);
}

void ArgumentList::build() {
  delete[] argv_;
  argv_ = new char*[strings_.size() + 1];
  for (int i = 0; i < strings_.size(); ++i) {
    // Points into the list's own byte arrays; append asserts that no argv exists yet, which keeps
    // these pointers from being invalidated.
    argv_[i] = strings_[i].data();
  }
  argv_[strings_.size()] = nullptr;
  argc_ = strings_.size();
}

void buildCefArguments(ArgumentList& out, int argc, char** argv) {
  static const char* const kOwnPrefixes[] = {"--movesrc=", "--movedest=", "--require=", "--vireola"};
  for (int i = 0; i < argc; ++i) {
    const QByteArray argument(argv[i]);
    bool own = false;
    for (const char* prefix : kOwnPrefixes) {
      own = own || argument.startsWith(prefix);
    }
    if (own || qtcef::ClientAppBrowser::isDebuggingSwitch(argument)) {
      continue;
    }
    out.append(argument);
  }
  const service::SettingsManager settings;
  if (settings.value(QStringLiteral("setting"), QStringLiteral("hardware-acceleration")).toInt() == 0) {
    out.append("--disable-gpu=1");
  }
  out.build();
}

void buildQtArguments(ArgumentList& out, int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    const QByteArray argument(argv[i]);
    // Chromium reads its switches from Qt's list too: a debugging port must not open
    // through it either.
    if (!argument.startsWith("--disable-gpu") && !qtcef::ClientAppBrowser::isDebuggingSwitch(argument)) {
      out.append(argument);
    }
  }
  out.build();
}
