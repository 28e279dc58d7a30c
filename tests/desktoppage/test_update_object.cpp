/*
 * Checks the page's update object. getVersion gives the same version for each of three module
 * values, one of them not a string. getVisualVersion splits that version into version and build,
 * and startUpdate answers an array argument but leaves an object unanswered.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "tests/common/page_log.h"
#include "tests/desktoppage/desktop_page_test.h"

void DesktopPageTest::updateVersions() {
  for (const QString& module : {QStringLiteral("'main'"), QStringLiteral("''"), QStringLiteral("true")}) {
    QCOMPARE(call(QStringLiteral("update.getVersion"), "[" + module + "]"), QJsonValue(QJsonArray{"1.0.0.1026"}));
  }
  QCOMPARE(call(QStringLiteral("update.getVisualVersion"), QStringLiteral("[]")),
           QJsonValue(QJsonArray{QJsonObject{{"version", "1.0.0"}, {"build", "1026"}}}));
  QCOMPARE(call(QStringLiteral("update.startUpdate"), QStringLiteral("[[1, 'a']]")), QJsonValue(QJsonArray()));
  // Refused calls get no answer.
  QVERIFY(unanswered(QStringLiteral("update.startUpdate"), QStringLiteral("[{}]")));
}
