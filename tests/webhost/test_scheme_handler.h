#pragma once

#include <QWebEngineUrlSchemeHandler>

#include "qtcef/browser/scheme_handler.h"

namespace tests {

// The program's scheme server, plus the test's own pages under "vireola://vireola/test/".
class TestSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  explicit TestSchemeHandler(QObject* parent = nullptr);

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  qtcef::SchemeHandler program_handler_;
};

}  // namespace tests
