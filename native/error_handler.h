#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace native {

// The page's "error_handler" object: its signals are the page's "error_handler." events.
class ErrorHandler : public QObject {
  Q_OBJECT

 public:
  explicit ErrorHandler(QObject* parent);
};

}  // namespace native
