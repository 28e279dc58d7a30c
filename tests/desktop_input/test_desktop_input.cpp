#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWebEngineProfile>
#include <QX11Info>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>

#include "channel/channel.h"
#include "app/manager_wiring.h"
#include "native/peers.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/qcef_webview.h"
#include "service/keybinder.h"
#include "service/popup_menu_manager.h"
#include "service/signal_manager.h"
#include "service/system_tray_icon.h"
#include "tests/common/own_display.h"
#include "tests/common/page_log.h"
#include "tests/common/program_output.h"
#include "tests/common/test_environment.h"
#include "tests/desktop_input/desktop_input_test.h"
#include "ui/views/popup_menu_style.h"
#include "ui/views/web_view.h"

// Last: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>

namespace desktop_input {

ColourSkin::ColourSkin(const QHash<QString, QPair<QColor, QSize>>& pictures, const QColor& text)
    : skin_([this](const QString& path) { return QString(path).replace(QLatin1String("SKIN_ROOT"), folder_.path()); },
            [text] { return text; }) {
  QDir(folder_.path()).mkpath(QStringLiteral("menu"));
  for (auto it = pictures.begin(); it != pictures.end(); ++it) {
    QImage image(it.value().second, QImage::Format_ARGB32);
    image.fill(it.value().first);
    image.save(folder_.filePath(QStringLiteral("menu/") + it.key()), "PNG");
  }
}

ColourSkin ColourSkin::standard() {
  return ColourSkin({{"item.png", {QColor(30, 60, 90), QSize(20, 20)}},
                     {"hover.png", {QColor(200, 40, 40), QSize(20, 20)}},
                     {"separator.png", {QColor(20, 160, 20), QSize(20, 3)}},
                     {"sub_icon.png", {QColor(240, 200, 0), QSize(6, 10)}}},
                    QColor(250, 250, 250));
}

tests::WiredManagers* Services::wire(const ui::MenuSkin* skin) {
  auto* managers = new tests::WiredManagers({ManagerId::signalManager, ManagerId::systemTrayIcon, ManagerId::keybinder});
  // The test's popup menu manager takes the wired one's place, with the test's skin.
  managers->popupMenuManager = new service::PopupMenuManager(managers->systemTrayIcon, managers->signalManager,
                                                             [skin] { return new ui::PopupMenuStyle(skin); });
  return managers;
}

Services::Services(const ui::MenuSkin* skin) : Services(wire(skin)) {}

Services::Services(tests::WiredManagers* managers)
    : signal_manager(managers->signalManager),
      tray_icon(managers->systemTrayIcon),
      keybinder(managers->keybinder),
      popup_menus(managers->popupMenuManager),
      managers_(managers) {}

native::Peers Services::peers() { return managers_->peers(); }

PageWindow::PageWindow(Services& services) : window_(new ui::WebView(services.peers())) {
  window_->setGeometry(100, 100, 480, 360);
  window_->load(QUrl(QStringLiteral("vireola://vireola/desktop-input-test/page.html")));
}

PageWindow::~PageWindow() = default;

bool PageWindow::loaded() const { return !reported(QStringLiteral("loaded")).isEmpty(); }

QJsonArray PageWindow::reported(const QString& tag) const {
  return tests::PageLog(window_->webview()).all(tag);
}

void PageWindow::run(const QString& script) const { tests::PageLog(window_->webview()).run(script); }

OtherXClient::OtherXClient(const QString& keysym, int modifiers) {
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--x-client"), keysym.isEmpty() ? QStringLiteral("-") : keysym,
                  QString::number(modifiers)});
  if (!process_.waitForStarted(30000)) return;
  while (!process_.canReadLine()) {
    if (!process_.waitForReadyRead(30000)) return;
  }
  const QStringList words = QString::fromLatin1(process_.readLine()).trimmed().split(QLatin1Char(' '));
  if (words.size() == 3 && words[0] == QLatin1String("ready")) {
    window_ = words[1].toULong();
    grab_held_ = words[2] == QLatin1String("held") && !keysym.isEmpty();
  }
}

OtherXClient::~OtherXClient() {
  process_.closeWriteChannel();
  if (!process_.waitForFinished(10000)) {
    process_.kill();
    process_.waitForFinished(10000);
  }
}

void call(const PageWindow& page, const QString& method, const QString& args) {
  page.run(QStringLiteral("channel.call('%1', function() {}, %2);").arg(method, args));
}

QString currentTestName() {
  QString name = QString::fromLatin1(QTest::currentTestFunction());
  if (QTest::currentDataTag()) name += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());
  return name;
}

QString run(const QString& program, const QStringList& arguments) {
  return tests::programOutput(program, arguments);
}

bool movePointer(const QPoint& global) {
  run(QStringLiteral("xdotool"), {"mousemove", QString::number(global.x()), QString::number(global.y())});
  QElapsedTimer timer;
  timer.start();
  while (QCursor::pos() != global) {
    if (timer.hasExpired(10000)) return false;
    QTest::qWait(20);
  }
  return true;
}

bool hoverTo(const QPoint& global) {
  // A menu takes the pointer as hovering only after a few motion events over it, as a
  // hand makes them: come from the left in small steps, letting each one arrive (Qt
  // merges motion events that arrive together).
  for (int dx : {-15, -8, -3, 0}) {
    if (!movePointer(global + QPoint(dx, 0))) return false;
    QTest::qWait(40);
  }
  return true;
}

bool focusWindow(unsigned long window) {
  Display* display = QX11Info::display();
  QElapsedTimer timer;
  timer.start();
  while (!timer.hasExpired(20000)) {
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == window) return true;
    QTest::qWait(50);
  }
  return false;
}

void pressKeys(const QString& keys) { run(QStringLiteral("xdotool"), {"key", "--clearmodifiers", keys}); }

}  // namespace desktop_input

void DesktopInputTest::initTestCase() {
  QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("vireola", new qtcef::SchemeHandler(this));
  if (tests::onOwnDisplay("TG_DESKTOP_INPUT_CHILD")) {
    return;  // a child uses its parent's bus and tray host
  }
  // main() put this process on a bus of its own before anything could connect.
  QVERIFY(QDBusConnection::sessionBus().isConnected());
  QVERIFY(qEnvironmentVariableIsSet("TG_DESKTOP_INPUT_BUS_PID"));
  tray_host_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Debian's interpreter, which has the python3-dbus module (another python3 may come
  // first on the path).
  tray_host_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TG_SNI_HOST_SCRIPT)});
  QVERIFY(tray_host_.waitForStarted(30000));
  while (!tray_host_.canReadLine()) {
    QVERIFY2(tray_host_.waitForReadyRead(30000), "the tray host did not start");
  }
  QCOMPARE(tray_host_.readLine().trimmed(), QByteArray("{\"event\": \"ready\"}"));
}

void DesktopInputTest::cleanupTestCase() {
  if (tray_host_.state() == QProcess::NotRunning) return;
  tray_host_.closeWriteChannel();
  if (!tray_host_.waitForFinished(10000)) {
    tray_host_.kill();
    tray_host_.waitForFinished(10000);
  }
}

namespace {

// "--x-client KEYSYM MODIFIERS": another X client for the hotkey tests. Shows a window,
// grabs the key on the root window unless KEYSYM is "-", reports "ready WINDOW" and
// holds on until its standard input closes.
int runXClient(char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const Window window = XCreateSimpleWindow(display, root, 600, 120, 300, 200, 0, BlackPixel(display, screen),
                                            WhitePixel(display, screen));
  XStoreName(display, window, "other client");
  XMapWindow(display, window);
  static bool grab_refused = false;
  XSetErrorHandler([](Display*, XErrorEvent* event) {
    grab_refused = grab_refused || event->error_code == BadAccess;
    return 0;
  });
  if (std::strcmp(argv[2], "-") != 0) {
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[2]));
    XGrabKey(display, code, unsigned(std::atoi(argv[3])), root, True, GrabModeAsync, GrabModeAsync);
  }
  XSync(display, False);
  // Mapped once the window manager has framed it.
  for (int i = 0; i < 200; ++i) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    if (attributes.map_state == IsViewable) break;
    usleep(20000);
  }
  std::cout << "ready " << window << (grab_refused ? " refused" : " held") << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  XCloseDisplay(display);
  return 0;
}

// Starts a private session bus for this process and the programs it starts, before
// Qt connects to any (the accessibility bridge does as the application starts). Answers
// the daemon's process id, 0 when it did not start.
pid_t startPrivateBus() {
  FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
  if (!out) return 0;
  char address[512] = {0};
  char pid[32] = {0};
  const bool read = fgets(address, sizeof address, out) && fgets(pid, sizeof pid, out);
  pclose(out);
  if (!read) return 0;
  address[std::strcspn(address, "\n")] = 0;
  pid[std::strcspn(pid, "\n")] = 0;
  setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
  setenv("TG_DESKTOP_INPUT_BUS_PID", pid, 1);
  return pid_t(std::atoi(pid));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--x-client") == 0) {
    return runXClient(argv);
  }
  // A child run on its own display keeps its parent's bus (and tray host).
  const pid_t bus = qEnvironmentVariableIsSet("TG_DESKTOP_INPUT_BUS_PID") ? 0 : startPrivateBus();
  struct BusStopper {
    pid_t pid;
    ~BusStopper() {
      if (pid > 0) kill(pid, SIGTERM);
    }
  } bus_stopper{bus};
  qtcef::RegisterCustomSchemes();
  tests::prepareTestEnvironment();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  DesktopInputTest test_object;
  return QTest::qExec(&test_object, argc, argv);
}

#include "moc_desktop_input_test.cpp"
