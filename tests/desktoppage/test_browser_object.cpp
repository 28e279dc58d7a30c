/*
 * Drives the page's browser object through the call helper, which runs a named method in the page
 * with a JSON argument list and returns the array of values the page reported back. Cookies are
 * checked per URL, including one put straight into the web engine's cookie store with HttpOnly
 * set. Local storage is checked both through the page and by reading the settings file it is
 * written to.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QSettings>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include "service/settings_manager.h"
#include "tests/common/page_log.h"
#include "tests/desktoppage/desktop_page_test.h"

void DesktopPageTest::browserCookies() {
  const QString site = QStringLiteral("'http://music.example.org/app/index.html'");
  // Before anything is set, getCookies answers with one empty object and getCookie with an empty
  // string, while setCookie answers with an empty array.
  QCOMPARE(call("browser.getCookies", "[" + site + "]"), QJsonValue(QJsonArray{QJsonObject()}));
  QCOMPARE(call("browser.getCookie", "[" + site + ", 'uid']"), QJsonValue(QJsonArray{""}));
  QCOMPARE(call("browser.setCookie", "[" + site + ", 'uid', '42']"), QJsonValue(QJsonArray()));
  // A boolean value is kept as text: the getCookie for 'flag' below returns the string "false",
  // not a JSON boolean.
  QCOMPARE(call("browser.setCookie", "[" + site + ", 'flag', false]"), QJsonValue(QJsonArray()));
  QCOMPARE(call("browser.getCookie", "[" + site + ", 'uid']"), QJsonValue(QJsonArray{"42"}));
  QCOMPARE(call("browser.getCookie", "[" + site + ", 'flag']"), QJsonValue(QJsonArray{"false"}));
  // A cookie set by a server as HttpOnly is stored, but never handed to the page.
  QNetworkCookie secret(QByteArrayLiteral("session"), QByteArrayLiteral("s3cret"));
  secret.setHttpOnly(true);
  QWebEngineProfile::defaultProfile()->cookieStore()->setCookie(secret, QUrl("http://music.example.org/"));
  // The cookie store applies setCookie asynchronously, so the test waits half a second before
  // reading through the page.
  QTest::qWait(500);
  QCOMPARE(call("browser.getCookie", "[" + site + ", 'session']"), QJsonValue(QJsonArray{""}));
  QCOMPARE(call("browser.getCookies", "[" + site + "]"),
           QJsonValue(QJsonArray{QJsonObject{{"uid", "42"}, {"flag", "false"}}}));
  // Other hosts see none of them.
  QCOMPARE(call("browser.getCookies", "['http://other.example.net/']"), QJsonValue(QJsonArray{QJsonObject()}));
  // Moving does nothing; removing answers true, also for a cookie that is not there.
  QCOMPARE(call("browser.moveCookie", "[" + site + ", 'http://other.example.net/', 'uid']"), QJsonValue(QJsonArray()));
  QCOMPARE(call("browser.getCookie", "['http://other.example.net/', 'uid']"), QJsonValue(QJsonArray{""}));
  QCOMPARE(call("browser.removeCookie", "[" + site + ", 'uid']"), QJsonValue(QJsonArray{true}));
  QCOMPARE(call("browser.removeCookie", "[" + site + ", 'never-set']"), QJsonValue(QJsonArray{true}));
  // Only 'flag' is left: 'uid' was removed, and the HttpOnly 'session' cookie never shows in the
  // object.
  QCOMPARE(call("browser.getCookies", "[" + site + "]"), QJsonValue(QJsonArray{QJsonObject{{"flag", "false"}}}));
  // A site given as a number instead of a string gets no answer at all; unanswered tells this
  // apart from a stalled page by sending a second call.
  QVERIFY(unanswered("browser.getCookie", "[5, 'uid']"));
}

void DesktopPageTest::browserLocalStorage() {
  // With nothing stored, the page gets the text "null", which differs from the empty string
  // returned once an empty value is stored.
  QCOMPARE(call("browser.getLocalStorage", "['music.example.org']"), QJsonValue(QJsonArray{"null"}));
  QCOMPARE(call("browser.setLocalStorage", "['music.example.org', '']"), QJsonValue(QJsonArray()));
  QCOMPARE(call("browser.getLocalStorage", "['music.example.org']"), QJsonValue(QJsonArray{""}));
  // Non-ASCII JSON text must come back byte for byte, both through the page and in the settings
  // file.
  call("browser.setLocalStorage", QString::fromUtf8("['music.example.org', '{\"k\":\"值\"}']"));
  call("browser.setLocalStorage", "['other.example.net', 'b']");
  QCOMPARE(call("browser.getLocalStorage", "['music.example.org']"),
           QJsonValue(QJsonArray{QString::fromUtf8("{\"k\":\"值\"}")}));
  // Kept in the settings file, group "NativeBrowser", one key per domain.
  QSettings file(service::SettingsManager::settingsFilePath(), QSettings::IniFormat);
  file.beginGroup(QStringLiteral("NativeBrowser"));
  QCOMPARE(file.value(QStringLiteral("other.example.net")).toString(), QStringLiteral("b"));
  QCOMPARE(file.value(QStringLiteral("music.example.org")).toString(), QString::fromUtf8("{\"k\":\"值\"}"));
}
