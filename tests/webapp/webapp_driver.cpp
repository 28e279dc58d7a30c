/*
 * Drives the running program from a test. It runs the program's own start-up, finds the top-level
 * web view showing the check-data page, and then acts on that page in two ways: by running
 * JavaScript in its Qt WebEngine page, or by sending native key events to the widget that takes
 * its input. eval() is the common path for page work; it waits, for a bounded time, for the
 * script's answer while the event loop keeps running. waitFor() polls a JavaScript expression
 * through eval(), and waitNative() polls a C++ condition. start() sets window_, which the page
 * helpers read, and closeAndStop() clears it; failures leave a reason in last_error_.
 */
#include "tests/webapp/webapp_driver.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

#include <functional>
#include <memory>

#include "app/application.h"
#include "qtcef/browser/client_app_browser.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/qcef_webview.h"
#include "ui/views/web_view.h"
#include "ui/window_manager.h"

namespace tests {

namespace {

// Turns any text into a JavaScript string literal by serializing a one-element JSON array and
// cutting off the brackets: the text a"b becomes ["a\"b"], then "a\"b", so selectors and typed
// text can be spliced into scripts without breaking them.
QString quoted(const QString& text) {
  return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Hook "win-close" with extra ":not([hidden])" gives [data-test="win-close"]:not([hidden]); the
// hook is inserted as is, not escaped.
QString hookSelector(const QString& hook, const QString& extra) {
  return QStringLiteral("[data-test=\"%1\"]%2").arg(hook, extra);
}

// Set once the default profile has been prepared, so later start() calls in the same process skip
// that step while still creating the managers and the main window again.
bool g_profile_ready = false;

}  // namespace

// Returns the first top-level WebView whose browser's URL contains pub/checkdata.html; it returns
// null while the view, its browser or that navigation does not exist yet, which start() relies on
// as it polls.
ui::WebView* WebappDriver::findMainWindow() const {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* view = qobject_cast<ui::WebView*>(widget);
    if (view && view->webview() && view->webview()->url().toString().contains(QLatin1String("pub/checkdata.html"))) {
      return view;
    }
  }
  return nullptr;
}

// The browser's focus proxy is preferred because that is the widget that takes keyboard input for
// the page; null before start() has found the window.
QWidget* WebappDriver::pageWidget() const {
  if (!window_ || !window_->webview() || !window_->webview()->browser()) {
    return nullptr;
  }
  QWebEngineView* browser = window_->webview()->browser();
  return browser->focusProxy() ? browser->focusProxy() : browser;
}

bool WebappDriver::start(int timeout_ms) {
  if (!g_profile_ready) {
    // As main() does once the application object exists.
    qtcef::ClientAppBrowser::initProfile(QWebEngineProfile::defaultProfile());
    qtcef::ClientAppBrowser::onContextInitialized(QWebEngineProfile::defaultProfile());
    g_app->setSchemeHandler(qtcef::SchemeHandler::installOn(QWebEngineProfile::defaultProfile()));
    g_profile_ready = true;
  }
  // Managers are created on every start() because closeAndStop() deletes them; the window manager
  // then builds the main window itself.
  g_app->initManagers();
  g_app->windowManager->initMainWindow();
  // The assignment inside the condition stores each poll's result in window_, so window_ is set as
  // soon as a view with a browser exists, even if a later wait fails.
  if (!waitNative([this] { return (window_ = findMainWindow()) != nullptr && window_->webview()->browser(); }, timeout_ms,
                  QStringLiteral("the main window did not appear"))) {
    return false;
  }
  // document.body is tested first, because the script can run before the body exists; the flag is
  // compared as the string 'true' since dataset values are strings.
  if (!waitFor(QStringLiteral("document.body && document.body.dataset.ready === 'true'"), timeout_ms,
               QStringLiteral("the page did not report that it has started"))) {
    return false;
  }
  return waitNative([this] { return window_->isVisible(); }, timeout_ms, QStringLiteral("the main window was not shown"));
}

bool WebappDriver::closeAndStop(int timeout_ms) {
  // The close button destroys the WebView; the QPointer turns null when that happens, while
  // window_ would keep pointing at the deleted object.
  QPointer<ui::WebView> window = window_;
  if (!click(QStringLiteral("win-close"))) {
    return false;
  }
  if (!waitNative([&window] { return window.isNull(); }, timeout_ms, QStringLiteral("the window did not close"))) {
    return false;
  }
  window_ = nullptr;
  // The program ends its loop a second after the last window; let that pass first.
  QTest::qWait(1500);
  // Managers are deleted only after the window is gone and the wait has passed, so a later start()
  // can create them again.
  g_app->deleteManagers();
  return true;
}

// Runs the script asynchronously and spins the event loop until the callback fires. The answer is
// held in a shared_ptr, so a callback that arrives after a timeout still writes to live memory.
QVariant WebappDriver::eval(const QString& script, int timeout_ms) {
  if (!window_ || !window_->webview()->browser()) {
    last_error_ = QStringLiteral("no page to run a script in");
    return QVariant();
  }
  auto answer = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
  window_->webview()->browser()->page()->runJavaScript(
      script, [answer](const QVariant& value) { *answer = {true, value}; });
  if (!QTest::qWaitFor([&answer] { return answer->first; }, timeout_ms)) {
    // Only the first 200 characters of the script go into the message.
    last_error_ = QStringLiteral("the page did not run: ") + script.left(200);
    return QVariant();
  }
  return answer->second;
}

// Wraps the expression so that it is turned into a boolean and a thrown error counts as false; an
// expression that touches an element not yet present is therefore just not yet true. Each poll
// gives eval() the time left, but at least 1000 ms: with a 90000 ms limit and 89500 ms gone, the
// last eval may still wait a full second.
bool WebappDriver::waitFor(const QString& expression, int timeout_ms, const QString& what) {
  QElapsedTimer timer;
  timer.start();
  const QString script = QStringLiteral("(function(){try{return !!(%1);}catch(e){return false;}})()").arg(expression);
  while (timer.elapsed() < timeout_ms) {
    if (eval(script, qMax(1000, int(timeout_ms - timer.elapsed()))).toBool()) {
      return true;
    }
    QTest::qWait(100);
  }
  // Replaces any message eval() left with one naming the wait, its limit and the expression.
  last_error_ = QStringLiteral("%1 (waited %2 ms for: %3)").arg(what).arg(timeout_ms).arg(expression);
  return false;
}

bool WebappDriver::waitNative(const std::function<bool()>& condition, int timeout_ms, const QString& what) {
  // qWaitFor keeps processing events while it polls, so the condition may depend on signals,
  // window creation or deletion.
  if (QTest::qWaitFor(condition, timeout_ms)) {
    return true;
  }
  last_error_ = QStringLiteral("%1 (waited %2 ms)").arg(what).arg(timeout_ms);
  return false;
}

bool WebappDriver::click(const QString& hook, const QString& extra) {
  return clickSelector(hookSelector(hook, extra));
}

bool WebappDriver::clickSelector(const QString& selector) {
  // Clicks the first match only, and answers false for a missing or disabled element, so a
  // greyed-out control makes the call fail.
  const QVariant done = eval(QStringLiteral("(function(){const e=document.querySelector(%1);"
                                            "if(!e||e.disabled)return false;e.click();return true;})()")
                                 .arg(quoted(selector)));
  // An eval() timeout yields an invalid value, which also ends here and overwrites eval()'s
  // message.
  if (!done.toBool()) {
    last_error_ = QStringLiteral("nothing to click at ") + selector;
    return false;
  }
  return true;
}

bool WebappDriver::press(const QString& selector) {
  // Only pointerdown and pointerup are sent, with the primary button and bubbling, and no click
  // event, so click handlers do not run.
  const QVariant done = eval(QStringLiteral(
      "(function(){const e=document.querySelector(%1);if(!e)return false;"
      "e.dispatchEvent(new PointerEvent('pointerdown',{bubbles:true,button:0,pointerId:1}));"
      "e.dispatchEvent(new PointerEvent('pointerup',{bubbles:true,button:0,pointerId:1}));return true;})()")
                                 .arg(quoted(selector)));
  if (!done.toBool()) {
    last_error_ = QStringLiteral("nothing to press at ") + selector;
    return false;
  }
  return true;
}

bool WebappDriver::xdotool(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("xdotool"), arguments);
  // Succeeds only if the tool finished within 30 seconds, exited normally and returned code 0; a
  // tool that could not be started makes waitForFinished return false.
  return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool WebappDriver::doubleClick(const QString& selector) {
  // The list selects on the press and plays on the double click, as with a real mouse.
  const QVariant done = eval(QStringLiteral(
      "(function(){const e=document.querySelector(%1);if(!e)return false;"
      "const o={bubbles:true,cancelable:true,button:0,view:window};"
      "e.dispatchEvent(new MouseEvent('mousedown',o));e.dispatchEvent(new MouseEvent('mouseup',o));"
      "e.dispatchEvent(new MouseEvent('click',o));e.dispatchEvent(new MouseEvent('dblclick',Object.assign({detail:2},o)));"
      "return true;})()").arg(quoted(selector)));
  if (!done.toBool()) {
    last_error_ = QStringLiteral("nothing to double-click at ") + selector;
    return false;
  }
  return true;
}

bool WebappDriver::type(const QString& hook, const QString& text) {
  // The value is set directly and a bubbling input event follows, so input listeners see the
  // change; no key events are sent. The error names the hook, not the full selector.
  const QVariant done = eval(QStringLiteral(
      "(function(){const e=document.querySelector(%1);if(!e)return false;e.focus();e.value=%2;"
      "e.dispatchEvent(new Event('input',{bubbles:true}));return true;})()")
                                 .arg(quoted(hookSelector(hook, QString())), quoted(text)));
  if (!done.toBool()) {
    last_error_ = QStringLiteral("nothing to type into at ") + hook;
    return false;
  }
  return true;
}

bool WebappDriver::focus(const QString& selector) {
  // The window is activated and raised and the page widget takes focus first, so that the element
  // can become document.activeElement and later key() presses reach it; the script answers true
  // only in that case.
  window_->activateWindow();
  window_->raise();
  if (QWidget* page = pageWidget()) {
    page->setFocus();
  }
  const QVariant done = eval(QStringLiteral("(function(){const e=document.querySelector(%1);if(!e)return false;"
                                            "e.focus();return document.activeElement===e;})()")
                                 .arg(quoted(selector)));
  if (!done.toBool()) {
    last_error_ = QStringLiteral("could not focus ") + selector;
    return false;
  }
  return true;
}

void WebappDriver::key(int key, Qt::KeyboardModifiers modifiers) {
  // A real Qt key press and release go through the engine like user input; with no page widget
  // nothing is sent and no error is recorded.
  if (QWidget* page = pageWidget()) {
    QTest::keyClick(page, static_cast<Qt::Key>(key), modifiers);
  }
}

QStringList WebappDriver::texts(const QString& selector) {
  // Elements that are hidden, or that have no offsetParent (display:none on them or an ancestor,
  // and fixed-position elements), are dropped; the rest are sorted by their top edge. An eval()
  // timeout gives an empty list.
  const QVariant value = eval(QStringLiteral(
      "Array.from(document.querySelectorAll(%1)).filter(e=>!e.hidden&&e.offsetParent!==null)"
      ".map(e=>({t:e.getBoundingClientRect().top,s:e.textContent})).sort((a,b)=>a.t-b.t).map(x=>x.s)")
                                  .arg(quoted(selector)));
  return value.toStringList();
}

QPoint WebappDriver::screenCentre(const QString& selector) {
  // The centre is in viewport pixels and is truncated when converted to int: a box with left 10
  // and width 101 gives x 60.5, then 60, before it is mapped to the screen through the browser
  // widget.
  const QVariantList box = eval(QStringLiteral("(function(){const e=document.querySelector(%1);if(!e)return [];"
                                               "const r=e.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()")
                                    .arg(quoted(selector)))
                               .toList();
  if (box.size() != 2 || !window_) {
    return QPoint(-1, -1);
  }
  return window_->webview()->browser()->mapToGlobal(QPoint(box.at(0).toInt(), box.at(1).toInt()));
}

QImage WebappDriver::screenshot(const QString& name) {
  if (!window_) {
    return QImage();
  }
  QTest::qWait(400);  // let the last frame reach the screen
  // The window's rectangle is grabbed from the screen (window id 0) instead of rendering the
  // widget, so the picture is what the screen shows at that spot.
  QScreen* screen = window_->windowHandle() ? window_->windowHandle()->screen() : QGuiApplication::primaryScreen();
  const QRect frame = window_->geometry();
  QImage image = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
  const QString folder = QDir(QStringLiteral(TG_BUILD_DIR)).absoluteFilePath(QStringLiteral("screenshots"));
  QDir().mkpath(folder);
  // The file is written even when the picture looks blank, so it stays available to look at, while
  // a null image is returned.
  image.save(QDir(folder).absoluteFilePath(name + QStringLiteral(".png")));
  return looksDrawn(image) ? image : QImage();
}

bool WebappDriver::looksDrawn(const QImage& image) {
  // Pictures smaller than 100×100 are rejected outright.
  if (image.isNull() || image.width() < 100 || image.height() < 100) {
    return false;
  }
  // A drawn page has text and controls: many colours spread over the picture.
  QSet<QRgb> colours;
  // Samples every seventh pixel in both directions: a 700×700 grab gives 100×100 samples, and more
  // than 40 distinct colours among them counts as drawn, which a blank or one-colour window does
  // not reach.
  for (int y = 0; y < image.height(); y += 7) {
    for (int x = 0; x < image.width(); x += 7) {
      colours.insert(image.pixel(x, y));
    }
  }
  return colours.size() > 40;
}

}  // namespace tests
