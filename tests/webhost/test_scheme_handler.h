#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace tests {

// Registers "vireola" the way the program does; call before the application exists.
void registerTestScheme();

// Serves "vireola://vireola/<path>" from ":/webapp/<path>", "vireola://vireola/test/<path>"
// from the test's own pages, and answers "vireola://native/<name>?args=<json>" by
// echoing the name and its arguments (an error for the one argument "fail").
class TestSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  explicit TestSchemeHandler(QObject* parent = nullptr);

  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace tests
