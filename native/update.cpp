/*
 * Reports a fixed client version built from two compiled-in constants. getVersion ignores its
 * module argument and joins the two with a dot, and startUpdate only logs.
 */
#include "native/update.h"

#include <QDebug>

namespace native {

namespace {

const char kVersion[] = "1.0.0";
const char kBuild[] = "1026";

}  // namespace

Update::Update(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("update"));
}

QString Update::getVersion(const QString&) {
  return QLatin1String(kVersion) + QLatin1Char('.') + QLatin1String(kBuild);
}

QVariantMap Update::getVisualVersion() {
  return {{QStringLiteral("version"), QLatin1String(kVersion)}, {QStringLiteral("build"), QLatin1String(kBuild)}};
}

void Update::startUpdate(const QVariantList& update_info) {
  qDebug() << "TODO [Update]::startUpdate()" << update_info;
}

}  // namespace native
