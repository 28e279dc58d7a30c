#pragma once

#include <QString>
#include <QStringList>

namespace qtcef {

// Answers the dialogs a page asks the browser for (file choosers, alert, confirm,
// prompt) with Qt's own modal dialogs. Each call runs a nested event loop until the
// dialog is closed.
class DialogHandler {
 public:
  // The file chooser kinds; flag bits above the low eight are ignored.
  enum FileDialogMode { kOpen = 0, kOpenMultiple = 1, kOpenFolder = 2, kSave = 3 };

  // Shows the chooser of `mode` (an empty title takes the kind's default caption) and
  // returns true with the chosen paths in `paths` (empty when cancelled); returns false
  // for a kind it does not know, which leaves the request to the browser.
  bool runFileDialog(int mode, const QString& title, QStringList* paths);

  void runAlert(const QString& message);
  // True when Yes was chosen; No or closing the box answers false.
  bool runConfirm(const QString& message);
  // True with the typed text in `result` when accepted; false when cancelled.
  bool runPrompt(const QString& message, const QString& default_value, QString* result);
};

}  // namespace qtcef
