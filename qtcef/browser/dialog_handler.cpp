/*
 * Implements the page's dialogs with Qt's static dialog functions, always using Qt's own widgets
 * rather than the desktop's native dialog, and always with no parent widget.
 */
#include "qtcef/browser/dialog_handler.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace qtcef {

bool DialogHandler::runFileDialog(int mode, const QString& title, QStringList* paths) {
  const QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
  paths->clear();
  // Only the low byte selects the kind, so a mode of 0x101 opens the multiple-file chooser (kind
  // 1), while any other low value answers false.
  switch (mode & 0xFF) {
    case kOpen: {
      const QString path = QFileDialog::getOpenFileName(nullptr, title.isEmpty() ? QStringLiteral("选择文件") : title,
                                                        QString(), QString(), nullptr, options);
      // A cancelled dialog returns an empty path, yet true is still returned, so the caller takes
      // the empty list as the user's answer instead of falling back to the engine's chooser.
      if (!path.isEmpty()) {
        paths->append(path);
      }
      return true;
    }
    case kOpenMultiple:
      *paths = QFileDialog::getOpenFileNames(nullptr, title.isEmpty() ? QStringLiteral("选择文件") : title, QString(),
                                             QString(), nullptr, options);
      return true;
    case kOpenFolder: {
      const QString path = QFileDialog::getExistingDirectory(
          nullptr, title.isEmpty() ? QStringLiteral("打开目录") : title, QString(), options);
      if (!path.isEmpty()) {
        paths->append(path);
      }
      return true;
    }
    case kSave: {
      const QString path = QFileDialog::getSaveFileName(nullptr, title.isEmpty() ? QStringLiteral("保存文件") : title,
                                                        QString(), QString(), nullptr, options);
      if (!path.isEmpty()) {
        paths->append(path);
      }
      return true;
    }
    default:
      return false;
  }
}

void DialogHandler::runAlert(const QString& message) {
  QMessageBox::information(nullptr, QStringLiteral("Information!"), message, QMessageBox::Ok);
}

bool DialogHandler::runConfirm(const QString& message) {
  return QMessageBox::question(nullptr, QStringLiteral("Confirm!"), message, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

bool DialogHandler::runPrompt(const QString& message, const QString& default_value, QString* result) {
  bool ok = false;
  const QString text =
      QInputDialog::getText(nullptr, QStringLiteral("Prompt!"), message, QLineEdit::Normal, default_value, &ok);
  // On cancel, result is left untouched, so the caller's earlier value stays.
  if (ok) {
    *result = text;
  }
  return ok;
}

}  // namespace qtcef
