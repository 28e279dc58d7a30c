/*
 * Drives the desktop lyrics window and the mini player from a test page loaded in a web view, and
 * checks how the player parses song lists. The page tests check both the calls the page makes into
 * native code and the events native code sends back. Each page test loads the same page through
 * the custom scheme and waits for it to log "loaded". It then runs calls through callAndReport and
 * polls the page log with timeouts, because answers arrive asynchronously. The managers are shared
 * across tests, so shared state a test changes is put back before it ends. main runs the test
 * object only when it is on its own display; otherwise it runs a wrapper whose single test starts
 * the program again on that display.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>

#include "app/application.h"
#include "channel/channel.h"
#include "native/mini_player_control.h"
#include "native/player.h"
#include "qtcef/browser/scheme_handler.h"
#include "qtcef/qcef_webview.h"
#include "service/lrc_manager.h"
#include "service/signal_manager.h"
#include "service/skin_manager.h"
#include "tests/common/own_display.h"
#include "tests/common/page_log.h"
#include "tests/common/test_environment.h"
#include "tests/windows/windows_fixture.h"
#include "tests/windows/windows_test.h"
#include "ui/views/desktop_lyrics.h"
#include "ui/views/icon_button.h"
#include "ui/views/lrc_compound_frame.h"
#include "ui/views/mini_player.h"
#include "ui/views/mini_player_playlist.h"
#include "ui/window_manager.h"
#include "ui/views/web_view.h"

namespace {

// Records what the player object hands the mini player.
class RecordingMiniPlayer : public native::MiniPlayerControl {
 public:
  // Calls are counted apart from the songs they carry, so a call with an empty list still raises
  // add_calls.
  void addListElement(const QList<service::SongInfo>& songs) override { added.append(songs), ++add_calls; }
  void deleteListElement(const QStringList& play_ids) override { deleted = play_ids; }
  void removeAll() override {}
  void setAlwaysOnTop(bool) override {}
  void setCover(const QString&) override {}
  void setCoverDefault() override {}
  void setCurrentPlay(const QString&) override {}
  void updateTooltips(const QString&) override {}
  // Holds every song passed in, across all calls; deleted keeps only the last list given.
  QList<service::SongInfo> added;
  QStringList deleted;
  int add_calls = 0;
};

}  // namespace

// The page's player calls reach the lyrics service and the desktop lyrics window, and
// what the window reports comes back to the page as events.
void WindowsTest::pageDrivesLyricsWindow() {
  QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("vireola", new qtcef::SchemeHandler(this));
  // The program's own desktop lyrics, window manager and mini player, as wired.
  tests::createManagers({ManagerId::windowManager});
  ui::DesktopLyrics* lyrics = tests::managers().desktopLyrics;
  QVERIFY(lyrics);
  lyrics->setLyricsVisible(true);
  {
    ui::WebView window(tests::bridgePeers());
    window.resize(400, 300);
    window.load(QUrl(QStringLiteral("vireola://vireola/windows-test/page.html")));
    const tests::PageLog page(window.webview());
    // Page loading is asynchronous; the test waits up to a minute for the page to log "loaded"
    // before it makes any call.
    QTRY_VERIFY_WITH_TIMEOUT(page.indexOf("loaded") >= 0, 60000);

    // The calls run in order on the page, and a label appears in the page log once its call has
    // reported.
    page.run(QStringLiteral(
        "callAndReport('lyrics', 'player.setLyrics', [{lrc: '[00:01.00]\\u6708\\u4eae one\\n[00:03.00]two'}]);"
        "callAndReport('mode', 'player.setLineMode', [false]);"
        "callAndReport('bad mode', 'player.setLineMode', [1]);"
        "callAndReport('color', 'player.setLRCColor', ['ff0000', '00ff00', '0000ff', 'ffffff']);"
        "callAndReport('align', 'player.setTextAlign', ['center', 'right']);"
        "callAndReport('slogan', 'player.setLRCSlogan', ['Tune Garden']);"
        "callAndReport('offset', 'player.setOffset', ['-500']);"
        "callAndReport('tips', 'player.updateDesktopLrcTooltips', ['P', 'PP', 'N']);"
        "callAndReport('top', 'player.setDesktopLyricTopMost', [false]);"
        "callAndReport('lock', 'player.setLock', [true]);"
        "callAndReport('render', 'player.renderLRCImage', ['picture', 'lyric/pic.png']);"));
    // The render result is awaited last, so the checks below run after the earlier calls were
    // sent.
    QTRY_VERIFY_WITH_TIMEOUT(page.indexOf("player.onRenderLRCImageResult") >= 0, 30000);
    QVERIFY(page.indexOf("lock") >= 0);
    // A number where a boolean is expected leaves no 'bad mode' entry in the log.
    QCOMPARE(page.indexOf("bad mode"), -1);
    // Compared exactly: a true flag followed by 555 and 105.
    QCOMPARE(page.first("player.onRenderLRCImageResult"), QJsonValue(QJsonArray{true, 555, 105}));
    service::LrcManager* manager = tests::managers().lrcManager;
    QVERIFY(manager->isLineTimed());
    // The two timed lines give three entries, and the first lyric sits at index 1, so one entry
    // comes before it.
    QCOMPARE(manager->lines.size(), 3);
    // The escaped characters sent from the page must arrive as this UTF-8 text.
    QCOMPARE(manager->lines.at(1).text, QString::fromUtf8("月亮 one"));
    QCOMPARE(manager->slogan, QStringLiteral("Tune Garden"));
    // The offset is sent as the string '-500' and is stored as a number.
    QCOMPARE(manager->playerOffset, qint64(-500));
    QVERIFY(!lyrics->lrcFrame()->isSingleLine());
    QVERIFY(lyrics->isLocked());
    // updateDesktopLrcTooltips gives its first two texts to toolbar buttons 1 and 2.
    QCOMPARE(lyrics->toolbarButtons().at(1)->toolTip(), QStringLiteral("P"));
    QCOMPARE(lyrics->toolbarButtons().at(2)->toolTip(), QStringLiteral("PP"));

    // Native to page: a toolbar click, the unlock window and the wheel.
    lyrics->setLock(false);
    // The page locked the window above, so the lock is lifted first; clicking toolbar button 8
    // then reaches the page as a "close" action.
    lyrics->toolbarButtons().at(8)->click();
    emit tests::managers().signalManager->onLrcRequestUnlock();
    // The wheel values reach the page unchanged, as the check below shows.
    emit tests::managers().signalManager->onLrcRequestMouseScroll(0, -120, 0, -120);
    // A volume of 55 reaches the page as 0.55, so the native value is divided by 100.
    emit tests::managers().signalManager->onRequestChangeVolume(55);
    // Both lyric actions are logged in the order they were sent: the click first, then the unlock
    // request.
    QTRY_COMPARE_WITH_TIMEOUT(page.all("player.ondesktoplyricaction").size(), 2, 30000);
    QCOMPARE(page.all("player.ondesktoplyricaction"), (QJsonArray{QJsonArray{"close"}, QJsonArray{"unlock"}}));
    QTRY_COMPARE_WITH_TIMEOUT(page.first("player.ondesktopmousewheel"), QJsonValue(QJsonArray{0, -120, 0, -120}),
                              30000);
    QTRY_COMPARE_WITH_TIMEOUT(page.first("player.onminivolumechange"), QJsonValue(QJsonArray{0.55}), 30000);
  }
  // The managers outlive this test, so the visibility and the offset of -500 set above are put
  // back.
  lyrics->setLyricsVisible(false);
  emit tests::managers().lrcManager->setOffset(0);
}

// The song list comes as JSON text; each element becomes a row, whatever it holds.
void WindowsTest::addListElementParsesSongs() {
  RecordingMiniPlayer mini;
  native::Peers peers;
  peers.signalManager = tests::managers().signalManager;
  peers.miniPlayer = &mini;
  // The player gets peers whose mini player is the recorder, so what it forwards can be read back
  // without any window.
  native::Player player(nullptr, peers);
  // Three elements: a full object, a bare number, and an object whose id is a number.
  player.addListElement(QStringLiteral(
      R"([{"id": "a1", "title": "One", "artist": "X", "cloud": 1.5, "track_id": 42, "program": 3},)"
      R"( 7, {"id": 12, "title": "Two"}])"));
  QCOMPARE(mini.add_calls, 1);
  QCOMPARE(mini.added.size(), 3);
  QCOMPARE(mini.added.at(0).play_id, QStringLiteral("a1"));
  QCOMPARE(mini.added.at(0).title, QStringLiteral("One"));
  // The value 1.5 is not an integer, so the cloud field reads as 0.
  QCOMPARE(mini.added.at(0).cloud, 0);
  QCOMPARE(mini.added.at(0).track_id, 42);
  QCOMPARE(mini.added.at(0).program, 3);
  // The bare number 7 still gives a row, with every field left empty.
  QCOMPARE(mini.added.at(1).play_id, QString());
  // The numeric id 12 gives no play id. deleteListElement below behaves differently and turns 5
  // into "5".
  QCOMPARE(mini.added.at(2).play_id, QString());
  QCOMPARE(mini.added.at(2).title, QStringLiteral("Two"));
  // Not a JSON array (an object, garbage, a list value): nothing is added.
  for (const QVariant& bad : {QVariant("{\"id\": 1}"), QVariant("[oops"), QVariant(QVariantList{"a"})}) {
    player.addListElement(bad);
  }
  // Each bad value still reaches the mini player once, with no songs: add_calls goes from 1 to 4
  // while added stays at 3.
  QCOMPARE(mini.add_calls, 4);
  QCOMPARE(mini.added.size(), 3);
  // A list of mixed values is passed on as text, so the number 5 arrives as "5".
  player.deleteListElement({QStringLiteral("a1"), 5});
  QCOMPARE(mini.deleted, (QStringList{"a1", "5"}));
}

// The page switches to the mini player through the window helper, fills its queue and
// hears its buttons.
void WindowsTest::pageSwitchesToMiniPlayer() {
  tests::createManagers({ManagerId::windowManager});
  ui::MiniPlayer* mini = tests::managers().miniPlayer;
  QVERIFY(mini);
  {
    ui::WebView window(tests::bridgePeers());
    window.resize(400, 300);
    window.load(QUrl(QStringLiteral("vireola://vireola/windows-test/page.html")));
    const tests::PageLog page(window.webview());
    QTRY_VERIFY_WITH_TIMEOUT(page.indexOf("loaded") >= 0, 60000);
    page.run(QStringLiteral(
        "callAndReport('show', 'winhelper.setNativeWindowShow', ['mini_player', true, {}]);"
        "callAndReport('rect', 'winhelper.getNativeWindowRect', ['mini_player']);"
        "callAndReport('unknown', 'winhelper.getNativeWindowRect', ['nobody']);"
        "callAndReport('songs', 'player.addListElement', [JSON.stringify([{id: 'p1', title: 'One'}, "
        "{id: 'p2', title: 'Two', program: 1}])]);"
        "callAndReport('current', 'player.setCurrentPlay', ['p2']);"
        "callAndReport('tip', 'player.updateTooltips', ['Back to main']);"));
    QTRY_VERIFY_WITH_TIMEOUT(page.indexOf("tip") >= 0, 30000);
    QVERIFY(mini->isVisible());
    // The shown mini player reports a 303 by 48 rectangle with x and y at 0.
    QCOMPARE(page.first("rect"), QJsonValue(QJsonArray{QJsonObject{{"x", 0}, {"y", 0}, {"width", 303}, {"height", 48}}}));
    // An unknown window name gives an all-zero rectangle, not an error.
    QCOMPARE(page.first("unknown"),
             QJsonValue(QJsonArray{QJsonObject{{"x", 0}, {"y", 0}, {"width", 0}, {"height", 0}}}));
    QCOMPARE(mini->playlist()->currentSong().play_id, QStringLiteral("p2"));
    QCOMPARE(mini->showMainButton()->toolTip(), QStringLiteral("Back to main"));
    // Clicking the show-main button sends onrequestchangetomain to the page.
    mini->showMainButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(page.indexOf("player.onrequestchangetomain") >= 0, 30000);
    // null is accepted as the third argument when the window is hidden.
    page.run(QStringLiteral("callAndReport('hide', 'winhelper.setNativeWindowShow', ['mini_player', false, null]);"));
    QTRY_VERIFY_WITH_TIMEOUT(page.indexOf("hide") >= 0, 30000);
    QVERIFY(!mini->isVisible());
  }
}

void WindowsTest::pointer() {
  // Each part stops at its first failure; the next part still runs.
  iconButtonCropsAndHover();
  hoverShowsToolbarAndButtonsReachHub();
  lockedClicksFallThrough();
  wheelAndDrag();
  miniPlayerPointer();
}

namespace {

// Runs the whole program again on a display of its own: its windows stay on top, take
// the focus and move the pointer, which must not disturb the tests that share the
// common display (nor they these).
class OwnDisplayRun : public QObject {
  Q_OBJECT

 public:
  explicit OwnDisplayRun(const QStringList& arguments) : arguments_(arguments) {}

 private slots:
  // The only test of the wrapper runs the program again on its own display under TG_WINDOWS_CHILD,
  // passing on the arguments it was given.
  void windowsTests() { tests::runOnOwnDisplay("TG_WINDOWS_CHILD", arguments_); }

 private:
  QStringList arguments_;
};

}  // namespace

int main(int argc, char** argv) {
  // The environment is prepared before the Application object is built.
  tests::prepareTestEnvironment();
  // The global application exists before either test object and is deleted after whichever one
  // ran.
  g_app = new Application(argc, argv);
  int result = 0;
  if (tests::onOwnDisplay("TG_WINDOWS_CHILD")) {
    WindowsTest test_object;
    result = QTest::qExec(&test_object, argc, argv);
  } else {
    OwnDisplayRun run(QCoreApplication::arguments().mid(1));
    // Only the program name is given, so test selections on the command line are not applied to
    // the wrapper; they go to the child through arguments_.
    result = QTest::qExec(&run, 1, argv);
  }
  delete g_app;
  return result;
}
#include "test_player.moc"
