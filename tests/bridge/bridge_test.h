#pragma once

#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QMimeData>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "app/application.h"
#include "channel/argument_conversion.h"
#include "channel/channel.h"
#include "channel/event_forwarder.h"
#include "channel/method_dispatcher.h"
#include "channel/method_table.h"
#include "channel/quoted_json.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/qcef_webview.h"
#include "channel/method_name_list.h"
#include "service/signal_manager.h"
#include "ui/views/web_view.h"
#include "ui/window_manager.h"
#include "ui/x11_util.h"
#include "tests/bridge/bridge_rows.h"
#include "tests/common/own_display.h"
#include "tests/common/page_log.h"
#include "tests/common/pointer_drag.h"
#include "tests/common/test_environment.h"
#include "tests/common/wired_managers.h"

namespace bridge_test {

// Collects the Qt warnings and debug lines written while it lives.
class MessageCapture {
 public:
  MessageCapture() {
    messages().clear();
    previous_ = qInstallMessageHandler(&MessageCapture::handle);
  }
  ~MessageCapture() { qInstallMessageHandler(previous_); }
  static QStringList& messages() {
    static QStringList list;
    return list;
  }
  static QStringList warnings() {
    QStringList out;
    for (const QString& m : messages()) {
      if (m.startsWith(QLatin1String("W:"))) out << m.mid(2);
    }
    return out;
  }

 private:
  static void handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
    messages() << (type == QtDebugMsg ? QStringLiteral("D:") : QStringLiteral("W:")) + text;
  }
  QtMessageHandler previous_;
};

inline channel::ProcessMessage methodCall(const QString& name, const QString& json, int id = 7) {
  return channel::ProcessMessage{QStringLiteral("MethodCall"), {name, json, id}};
}

// The payload as the page reads it: the literal's text (unescaped) parsed as JSON.
inline QJsonArray payloadArray(const QString& payload) {
  if (!payload.startsWith(QLatin1Char('"')) || !payload.endsWith(QLatin1String("\" "))) {
    return QJsonArray{QStringLiteral("<not a quoted literal>")};
  }
  const QString inner = payload.mid(1, payload.size() - 3);
  QString text;
  for (int i = 0; i < inner.size(); ++i) {
    if (inner.at(i) == QLatin1Char('\\') && i + 1 < inner.size()) {
      const QChar next = inner.at(++i);
      if (next == QLatin1Char('u')) {
        text += QChar(inner.mid(i + 1, 4).toUShort(nullptr, 16));
        i += 4;
      } else if (next == QLatin1Char('n')) {
        text += QLatin1Char('\n');
      } else {
        text += next;
      }
    } else {
      text += inner.at(i);
    }
  }
  return QJsonDocument::fromJson(text.toUtf8()).array();
}

inline QStringList splitTypes(const char* list) {
  const QString text = QString::fromLatin1(list);
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

// The rows of the method table as written, built and not yet built, in order.
inline QStringList methodRowNames() {
  QStringList names;
#define TG_BRIDGE_METHOD(prefix, Class, method, ...) names << QStringLiteral(#prefix "." #method);
#define TG_BRIDGE_PENDING(prefix, method) names << QStringLiteral(#prefix "." #method);
#include "channel/bridge_methods.def"
#undef TG_BRIDGE_METHOD
#undef TG_BRIDGE_PENDING
  return names;
}

// For each row of the method table, whether its native side is built.
inline QStringList rowStates() {
  QStringList rows;
#define TG_BRIDGE_METHOD(prefix, Class, method, ...) rows << QStringLiteral("built");
#define TG_BRIDGE_PENDING(prefix, method) rows << QStringLiteral("pending");
#include "channel/bridge_methods.def"
#undef TG_BRIDGE_METHOD
#undef TG_BRIDGE_PENDING
  return rows;
}

extern const bool g_scheme_registered;

inline QObject* eventSender(channel::Channel* channel, const QString& event) {
  if (!event.contains(QLatin1Char('.'))) {
    return channel;
  }
  return channel->property(event.section(QLatin1Char('.'), 0, 0).toLatin1().constData()).value<QObject*>();
}

inline QString windowStates(QWidget* w) {
  return tests::windowProperty(w, QStringLiteral("_NET_WM_STATE"));
}

}  // namespace bridge_test

// The helpers above, by their plain names in every source of this program.
using namespace bridge_test;

// The bridge tests, one source per class under test (test_*.cpp of this folder).
class BridgeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  // test_quoted_json.cpp: payload quoting
  void quotedJson_data();
  void quotedJson();

  // test_channel.cpp: channel
  void channelHoldsItsObjects();

  // test_event_forwarder.cpp: events
  void eventTableMatchesThePage();
  void everyEventIsForwarded();
  void eventPayloads();
  void hubSignalsBecomeEvents_data();
  void hubSignalsBecomeEvents();

  // test_method_table.cpp: method table
  void methodTableMatchesThePage();

  // test_argument_conversion.cpp: argument conversion
  void conversion_data();
  void conversion();

  // test_method_dispatcher.cpp: dispatcher
  void refusesWhatIsNotACall();
  void badJsonIsNeverAnswered_data();
  void badJsonIsNeverAnswered();
  void malformedTextIsNeverAnswered();
  void unknownNamesAreNeverAnswered_data();
  void unknownNamesAreNeverAnswered();
  void refusedCallsCollectTheirReasons_data();
  void refusedCallsCollectTheirReasons();
  void acceptedCallsAreAnsweredOnce_data();
  void acceptedCallsAreAnsweredOnce();

  // test_win_helper.cpp: winhelper on a real window
  void windowGeometryAndState();
  void showWindowWaitsForThePage();
  void raiseAndDestroy();
  void sizeWindowDoneReportsTheEdges();
  void launchWindowOpensAWebWindow();
  void clipboard();

  // test_qcef_webview.cpp: a real page in a web window
  void pageCallsAndEvents();
  void fullscreen_data();
  void fullscreen();
  void dragAndSizeThroughWindowManager_data();
  void dragAndSizeThroughWindowManager();
  void entryPagePreparesTheMainWindow();
  void channelLivesWithItsWidget();

 private:
  // The peers of the web windows made here.
  native::Peers peers() { return wired_->peers(); }

  tests::WiredManagers* wired_ = nullptr;
};
