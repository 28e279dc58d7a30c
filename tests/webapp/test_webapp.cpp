/*
 * Runs end-to-end tests of the whole application through its web page. main builds a real
 * Application, initTestCase generates music under a temporary root, and a loopback HTTP server
 * serves a file for downloading and streaming. A page driver types, clicks, presses keys and waits
 * on JavaScript conditions. Native state is checked beside the page: the media player, the skin
 * manager, the INI settings and the library's SQLite database, which is read directly. The slots
 * share one driver, and the second slot expects the queue and open window the journey leaves
 * behind.
 */
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaPlayer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sqlite3.h>

#include "app/application.h"
#include "base/file_util.h"
#include "qtcef/browser/scheme_handler.h"
#include "service/media_player.h"
#include "service/signal_manager.h"
#include "service/skin_manager.h"
#include "service/track_info.h"
#include "tests/common/http_test_server.h"
#include "tests/common/own_display.h"
#include "tests/common/test_environment.h"
#include "tests/webapp/audio_fixture.h"
#include "tests/webapp/webapp_driver.h"
#include "ui/views/web_view.h"

namespace {

// The page's scheme must be known before the application exists.
const bool g_scheme_registered = [] {
  // This runs during static initialisation, so the scheme is registered before main creates the
  // Application.
  qtcef::RegisterCustomSchemes();
  return true;
}();

// Rows of the library database, each row's columns joined by "|".
QStringList query(const QString& sql) {
  // Each call opens the library database read-only from the config folder. If opening fails, the
  // result is the single row "<no database>", so a count comparison fails with a readable value
  // rather than an empty list.
  QStringList rows;
  sqlite3* db = nullptr;
  const QByteArray path = file_util::GetConfigDir().absoluteFilePath(QStringLiteral("OfflineLibrary.db")).toUtf8();
  if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return {QStringLiteral("<no database>")};
  }
  // The application may be writing the database at the same moment, so a locked database is waited
  // on for up to five seconds.
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* statement = nullptr;
  // A statement that fails to prepare yields no rows. Finalising and closing still run afterwards,
  // and finalising a null statement does nothing.
  if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      QStringList columns;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        // Every column is read as text, so count(*) comes back as "3" and a two-column row as
        // "a|b".
        columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
      }
      rows << columns.join(QLatin1Char('|'));
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

QString currentFile() {
  // Both helpers tolerate a missing player or track, answering an empty path or StoppedState, so
  // waits can poll them before anything plays.
  const TrackInfo* info = g_app->mediaPlayer ? g_app->mediaPlayer->trackInfo() : nullptr;
  return info ? info->path : QString();
}

QMediaPlayer::State playerState() {
  return g_app->mediaPlayer ? g_app->mediaPlayer->state() : QMediaPlayer::StoppedState;
}

// These are the sidecar lyrics written next to zebra.mp3. The journey expects six lyric lines to
// be shown, and expects the highlight to move off the line stamped 00:00.00 as playback runs.
const char kLyrics[] =
    "[ti:Zebra Crossing]\n"
    "[00:00.00]First line of the zebra\n"
    "[00:01.50]Second line\n"
    "[00:03.00]Third line\n"
    "[00:04.50][00:30.00]Chorus that comes twice\n"
    "[00:06.00]Fifth line\n";

}  // namespace

class WebappTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  // One user journey, start to restart.
  void firstStartScanPlayLyricsDownloadRestart();
  // Songs from outside (a file handed over, an address), the queue's commands, and what
  // a user is told when a file is missing or broken or a download fails.
  void outsideSongsQueueAndErrors();
  // Reordering the queue with the real pointer, on a display of its own.
  void queueReorderByPointerDrag();

 private:
  QTemporaryDir root_;
  QString music_;
  tests::HttpTestServer server_;
  // One driver serves every slot, and its window can outlive a slot, which is why later slots
  // check window() before starting or closing.
  tests::WebappDriver page_;
};

// Fails the current slot when a driver step returns false, using the driver's last error as the
// message.
#define DRIVE(step) QVERIFY2(step, qPrintable(page_.lastError()))

void WebappTest::initTestCase() {
  QVERIFY(g_scheme_registered);
  QVERIFY(root_.isValid());
  music_ = root_.filePath(QStringLiteral("My Music"));
  using tests::AudioFixture;
  QVERIFY(AudioFixture::makeMp3(music_ + "/Savanna/zebra.mp3", 34, "Zebra Crossing", "Stripes", "Savanna", 1));
  // The artist "Stripes & Dots" is expected to appear as "Stripes / Dots" in the song list.
  QVERIFY(AudioFixture::makeMp3(music_ + "/Savanna/banana.mp3", 33, "Banana Boat", "Stripes & Dots", "Savanna", 2));
  QVERIFY(AudioFixture::makeMp3(music_ + "/Island/alishan.mp3", 32, QString::fromUtf8("阿里山"), QString::fromUtf8("高山"),
                                QString::fromUtf8("宝岛"), 1));
  QVERIFY(AudioFixture::writeText(music_ + "/Savanna/zebra.lrc", QString::fromLatin1(kLyrics)));
  QVERIFY(AudioFixture::makeCover(music_ + "/Savanna/cover.jpg", 0xd08030));
  // Too short for the library: a ring tone, not music.
  QVERIFY(AudioFixture::makeMp3(music_ + "/Island/beep.mp3", 3, "Beep", "Phone", "Tones"));

  const QString served = root_.filePath(QStringLiteral("served"));
  // The served folder lies outside the music folder, so fetched.mp3 can enter the library only by
  // being downloaded.
  QVERIFY(AudioFixture::makeMp3(served + "/fetched.mp3", 31, "Fetched Tune", "Loopback Band", "Downloads"));
  QVERIFY(server_.start(served));
}

void WebappTest::cleanupTestCase() {
  // Closes the window only if a slot left one open; the drag slot closes its own.
  if (page_.window()) {
    page_.closeAndStop();
  }
  server_.stop();
}

void WebappTest::firstStartScanPlayLyricsDownloadRestart() {
  DRIVE(page_.start());
  page_.window()->resize(1280, 800);

  // First start: the welcome view asks for a folder.
  DRIVE(page_.waitFor("document.querySelector('[data-test=welcome]')", 30000, "no welcome view on the first start"));
  QVERIFY(!page_.screenshot(QStringLiteral("welcome")).isNull());

  // A folder that cannot be read says so, and the welcome stays.
  DRIVE(page_.type("welcome-path", root_.filePath(QStringLiteral("no such folder"))));
  DRIVE(page_.click("welcome-add"));
  DRIVE(page_.waitFor("document.querySelector('[data-test=scan-status]').textContent.includes('cannot be read')", 30000,
                      "no message for a folder that cannot be read"));

  // Scan the music folder: the library lands with its three songs (the ring tone left out).
  DRIVE(page_.type("welcome-path", music_));
  DRIVE(page_.click("welcome-add"));
  // Filtered rows stay in the document but hidden, so only rows without the hidden attribute are
  // counted.
  DRIVE(page_.waitFor("document.body.dataset.view === 'songs' && "
                      "document.querySelectorAll('[data-test=song-row]:not([hidden])').length === 3",
                      60000, "the scanned songs were not listed"));
  // The database must agree with the page: three tracks with ignored=0.
  QCOMPARE(query("SELECT count(*) FROM track WHERE ignored=0"), QStringList{"3"});

  // Sorted by title with the pinyin collation: 阿 (a) before Banana before Zebra.
  QCOMPARE(page_.texts("[data-test=song-row] .col-title"),
           (QStringList{QString::fromUtf8("阿里山"), "Banana Boat", "Zebra Crossing"}));
  QCOMPARE(page_.texts("[data-test=song-row] .col-artist").at(1), QStringLiteral("Stripes / Dots"));
  QVERIFY(!page_.screenshot(QStringLiteral("songs")).isNull());

  // Searching filters as one types; Ctrl+F reaches the box from anywhere.
  DRIVE(page_.focus("[data-test=song-list]"));
  page_.key(Qt::Key_F, Qt::ControlModifier);
  DRIVE(page_.waitFor("document.activeElement === document.querySelector('[data-test=search]')", 30000,
                      "Ctrl+F did not reach the search box"));
  DRIVE(page_.type("search", "zeb"));
  DRIVE(page_.waitFor("document.querySelectorAll('[data-test=song-row]:not([hidden])').length === 1", 30000,
                      "the search did not filter"));
  DRIVE(page_.type("search", ""));
  DRIVE(page_.waitFor("document.querySelectorAll('[data-test=song-row]:not([hidden])').length === 3", 30000,
                      "clearing the search did not bring the songs back"));

  // Double-click plays; the bar follows the player's events.
  DRIVE(page_.doubleClick("[data-test=song-row][data-index='1']"));
  DRIVE(page_.waitNative([] { return playerState() == QMediaPlayer::PlayingState; }, 30000, "the song did not play"));
  QVERIFY(currentFile().endsWith(QLatin1String("banana.mp3")));
  DRIVE(page_.waitFor("document.querySelector('[data-test=player-bar]').dataset.state === 'playing' && "
                      "document.querySelector('[data-test=pb-title]').textContent === 'Banana Boat'",
                      15000, "the player bar did not show the song playing"));

  // Seek five seconds on with the right arrow.
  DRIVE(page_.focus("[data-test=song-list]"));
  const qint64 before = g_app->mediaPlayer->position();
  page_.key(Qt::Key_Right);
  // The check allows a second less than the five-second jump. For example, from 2300 ms it passes
  // at 6300 ms or later.
  DRIVE(page_.waitNative([before] { return g_app->mediaPlayer->position() >= before + 4000; }, 30000,
                         "the right arrow did not seek"));

  // Space pauses and plays again.
  page_.key(Qt::Key_Space);
  DRIVE(page_.waitNative([] { return playerState() == QMediaPlayer::PausedState; }, 30000, "Space did not pause"));
  DRIVE(page_.waitFor("document.querySelector('[data-test=player-bar]').dataset.state === 'paused'", 30000,
                      "the bar did not show the pause"));
  page_.key(Qt::Key_Space);
  DRIVE(page_.waitNative([] { return playerState() == QMediaPlayer::PlayingState; }, 30000, "Space did not resume"));

  // Next: the song after it in the list.
  DRIVE(page_.click("pb-next"));
  DRIVE(page_.waitNative([] { return currentFile().endsWith(QLatin1String("zebra.mp3")) &&
                                     playerState() == QMediaPlayer::PlayingState; },
                         30000, "next did not play the following song"));

  // Its lyrics from the sidecar file, the current line highlighted.
  DRIVE(page_.click("nav-lyrics"));
  DRIVE(page_.waitFor("document.querySelectorAll('[data-test=lyric-line]').length === 6", 30000, "the lyrics were not shown"));
  DRIVE(page_.waitFor("document.querySelector('.lyric-line.current') && "
                      "document.querySelector('.lyric-line.current').textContent !== 'First line of the zebra'",
                      15000, "the current lyric line did not follow the song"));
  QVERIFY(!page_.screenshot(QStringLiteral("lyrics")).isNull());

  // Download from the loopback server: the file joins the library.
  DRIVE(page_.click("nav-downloads"));
  DRIVE(page_.type("dl-url", server_.url(QStringLiteral("/fetched.mp3")).toString()));
  DRIVE(page_.click("dl-add"));
  DRIVE(page_.waitFor("document.querySelector('[data-test=dl-row]') && "
                      "document.querySelector('[data-test=dl-row]').dataset.status === 'done'",
                      60000, "the download did not finish"));
  QVERIFY(!page_.screenshot(QStringLiteral("downloads")).isNull());
  // The page marking the row done and the track reaching the database need not happen together, so
  // the database is polled on its own.
  DRIVE(page_.waitNative([] { return query("SELECT count(*) FROM track WHERE title='Fetched Tune'") == QStringList{"1"}; },
                         60000, "the downloaded song did not reach the library database"));
  DRIVE(page_.click("nav-songs"));
  // Four songs: the three scanned plus the downloaded one.
  DRIVE(page_.waitFor("document.querySelector('[data-test=song-count]').textContent === '4 songs'", 30000,
                      "the downloaded song was not listed"));

  // The other views.
  DRIVE(page_.click("nav-albums"));
  // Three album tiles: Savanna, 宝岛 and Downloads.
  DRIVE(page_.waitFor("document.querySelectorAll('[data-test=albums-tile]:not([hidden])').length === 3", 30000,
                      "the albums were not shown"));
  QVERIFY(!page_.screenshot(QStringLiteral("albums")).isNull());
  DRIVE(page_.click("nav-queue"));
  DRIVE(page_.waitFor("document.querySelectorAll('[data-test=queue-row]:not([hidden])').length === 3", 30000,
                      "the queue does not hold the played list"));
  QVERIFY(!page_.screenshot(QStringLiteral("queue")).isNull());
  DRIVE(page_.click("nav-settings"));
  DRIVE(page_.waitFor("document.querySelectorAll('[data-test=folder-row]').length === 2", 30000,
                      "the settings do not list the music and download folders"));
  QVERIFY(!page_.screenshot(QStringLiteral("settings")).isNull());
  // The six built-in skins are offered; choosing one switches the program's skin.
  DRIVE(page_.waitFor("document.querySelectorAll('[data-test=skin-list] button').length === 6", 30000,
                      "the settings do not offer the six skins"));
  DRIVE(page_.click("skin-red"));
  DRIVE(page_.waitNative([] { return g_app->skinManager->currentSkin() == QLatin1String("red"); }, 30000,
                         "the skin did not switch"));

  // Repeat and shuffle, and a lower volume, to be found again after the restart.
  DRIVE(page_.click("pb-repeat"));
  DRIVE(page_.click("pb-shuffle"));
  DRIVE(page_.focus("[data-test=pb-volume]"));
  // Four Left presses on the focused slider must leave the volume at 60. The same value is checked
  // again after the restart.
  for (int i = 0; i < 4; ++i) {
    page_.key(Qt::Key_Left);
  }
  DRIVE(page_.waitNative([] { return g_app->mediaPlayer->volume() == 60; }, 30000, "the volume did not follow the slider"));
  // Artists is the last view chosen before closing, and the restart must bring it back.
  DRIVE(page_.click("nav-artists"));

  // Restart: everything as it was left.
  DRIVE(page_.closeAndStop());
  DRIVE(page_.start());
  DRIVE(page_.waitFor("document.body.dataset.view === 'artists'", 30000, "the view was not restored"));
  // Zebra Crossing was the song in hand when the window closed.
  DRIVE(page_.waitFor("document.querySelector('[data-test=pb-title]').textContent === 'Zebra Crossing'", 30000,
                      "the queue position was not restored"));
  // One press of repeat is expected to leave the mode at 'all'.
  DRIVE(page_.waitFor("document.querySelector('[data-test=pb-repeat]').dataset.mode === 'all' && "
                      "document.querySelector('[data-test=pb-shuffle]').getAttribute('aria-pressed') === 'true'",
                      30000, "repeat and shuffle were not restored"));
  DRIVE(page_.waitNative([] { return g_app->mediaPlayer->volume() == 60; }, 30000, "the volume was not restored"));
  DRIVE(page_.click("nav-queue"));
  DRIVE(page_.waitFor("document.querySelectorAll('[data-test=queue-row]:not([hidden])').length === 3", 30000,
                      "the queue was not restored"));
  // The download folder the page settled is the storage's setting.
  QSettings settings(file_util::GetConfigDir().filePath(QStringLiteral("tarnvik-tune-garden.ini")), QSettings::IniFormat);
  QVERIFY(!settings.value(QStringLiteral("ServiceStorage/download-path")).toString().isEmpty());
  // The skin chosen before the restart is the one in use.
  QCOMPARE(g_app->skinManager->currentSkin(), QStringLiteral("red"));
}

void WebappTest::outsideSongsQueueAndErrors() {
  // The application is started only when no window is open, as when this slot runs alone; the
  // check below still expects the three queued songs the journey leaves.
  if (!page_.window()) {
    DRIVE(page_.start());
  }
  const QString outside = root_.filePath(QStringLiteral("outside"));
  const QString guest = outside + QStringLiteral("/guest.mp3");
  QVERIFY(tests::AudioFixture::makeMp3(guest, 31, "Guest Star", "Visitor", "Elsewhere"));

  // A file handed over by the command line or a second start plays at once, after the
  // song in hand, titled from its tags.
  DRIVE(page_.click("nav-queue"));
  DRIVE(page_.waitFor("document.querySelectorAll('[data-test=queue-row]:not([hidden])').length === 3", 30000,
                      "the queue is not as the journey left it"));
  // guest.mp3 lies outside the scanned folder, so its title must come from its own tags. It joins
  // the queue after the song in hand, making four rows.
  emit g_app->signalManager->onPlayLocalMusic(guest);
  DRIVE(page_.waitNative([guest] { return currentFile() == guest && playerState() == QMediaPlayer::PlayingState; }, 30000,
                         "the handed-over file did not play"));
  DRIVE(page_.waitFor("document.querySelector('[data-test=pb-title]').textContent === 'Guest Star'", 30000,
                      "the handed-over file's tags were not shown"));
  QCOMPARE(page_.texts("[data-test=queue-row] .title"),
           (QStringList{QString::fromUtf8("阿里山"), "Banana Boat", "Zebra Crossing", "Guest Star"}));

  // Remove one with its button, another with Delete, then clear.
  DRIVE(page_.clickSelector("[data-test=queue-row][data-index='0'] [data-test=queue-remove]"));
  DRIVE(page_.waitFor("document.querySelectorAll('[data-test=queue-row]:not([hidden])').length === 3", 30000,
                      "the remove button did not remove"));
  DRIVE(page_.focus("[data-test=queue-list]"));
  DRIVE(page_.press("[data-test=queue-row][data-index='0']"));
  page_.key(Qt::Key_Delete);
  DRIVE(page_.waitFor("document.querySelectorAll('[data-test=queue-row]:not([hidden])').length === 2", 30000,
                      "Delete did not remove the selected song"));
  QCOMPARE(page_.texts("[data-test=queue-row] .title"), (QStringList{"Zebra Crossing", "Guest Star"}));
  DRIVE(page_.click("queue-clear"));
  // offsetParent is null for an element that is not rendered, so a non-null value means the
  // empty-queue message is visible.
  DRIVE(page_.waitFor("document.querySelector('[data-test=queue-empty]').offsetParent !== null", 30000,
                      "clearing did not empty the queue"));
  DRIVE(page_.waitNative([] { return playerState() == QMediaPlayer::StoppedState; }, 30000,
                         "clearing the queue did not stop the player"));

  // A missing file and a broken one: each says what is wrong, and the program goes on.
  emit g_app->signalManager->onPlayLocalMusic(outside + QStringLiteral("/gone.mp3"));
  DRIVE(page_.waitFor("Array.from(document.querySelectorAll('[data-test=toast][data-kind=error]'))"
                      ".some(t => t.textContent.includes('gone.mp3 is missing'))",
                      15000, "no message for a missing file"));
  QVERIFY(tests::AudioFixture::writeText(outside + QStringLiteral("/broken.mp3"), QStringLiteral("not audio at all\n")));
  emit g_app->signalManager->onPlayLocalMusic(outside + QStringLiteral("/broken.mp3"));
  DRIVE(page_.waitFor("Array.from(document.querySelectorAll('[data-test=toast][data-kind=error]'))"
                      ".some(t => t.textContent.includes('\"broken\" cannot be played'))",
                      30000, "no message for a file that cannot be played"));

  // An address plays as a stream.
  DRIVE(page_.click("nav-downloads"));
  const QString stream = server_.url(QStringLiteral("/fetched.mp3")).toString();
  DRIVE(page_.type("dl-url", stream));
  DRIVE(page_.click("url-play"));
  // The stream is recognised by its URL and by the track type 4 the player reports for it.
  DRIVE(page_.waitNative([stream] {
    const TrackInfo* info = g_app->mediaPlayer->trackInfo();
    return info->musicurl == stream && info->type == 4 && playerState() == QMediaPlayer::PlayingState;
  }, 30000, "the address did not play"));

  // A download the server refuses fails visibly instead of waiting for ever.
  DRIVE(page_.type("dl-url", server_.url(QStringLiteral("/no-such-song.mp3")).toString()));
  DRIVE(page_.click("dl-add"));
  DRIVE(page_.waitFor("document.querySelector('[data-test=dl-row]').dataset.status === 'failed'", 40000,
                      "the refused download was not reported as failed"));
  QVERIFY(page_.texts("[data-test=dl-row] [data-test=dl-status]").value(0).contains(QLatin1String("failed")));
  QVERIFY(!page_.texts("[data-test=dl-row] [data-test=dl-retry]").isEmpty());
}

void WebappTest::queueReorderByPointerDrag() {
  // When not already on a display of its own, the slot closes any open window, passes its own name
  // to runOnOwnDisplay and returns; the drag below runs only on that display.
  if (!tests::onOwnDisplay("TG_WEBAPP_CHILD")) {
    if (page_.window()) {
      DRIVE(page_.closeAndStop());
    }
    tests::runOnOwnDisplay("TG_WEBAPP_CHILD", {QStringLiteral("queueReorderByPointerDrag")});
    return;
  }
  DRIVE(page_.start());
  DRIVE(page_.type("welcome-path", music_));
  DRIVE(page_.click("welcome-add"));
  DRIVE(page_.waitFor("document.querySelectorAll('[data-test=song-row]:not([hidden])').length === 3", 60000,
                      "the songs were not listed"));
  DRIVE(page_.click("play-all"));
  DRIVE(page_.click("nav-queue"));
  DRIVE(page_.waitFor("document.querySelectorAll('[data-test=queue-row]:not([hidden])').length === 3", 30000,
                      "the queue was not filled"));
  // The window is raised and activated so the pointer events sent through xdotool land on it.
  page_.window()->activateWindow();
  page_.window()->raise();

  // Drag the first song below the last, through the window system's own pointer.
  const QPoint from = page_.screenCentre("[data-test=queue-row][data-index='0'] .title");
  const QPoint last = page_.screenCentre("[data-test=queue-row][data-index='2'] .title");
  QVERIFY(from.x() > 0 && last.x() > 0);
  // Dropping 18 pixels below the last title's centre places the dragged row after the last one.
  const QPoint to = last + QPoint(0, 18);
  QVERIFY(tests::WebappDriver::xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())}));
  QTest::qWait(150);
  QVERIFY(tests::WebappDriver::xdotool({"mousedown", "1"}));
  // Eight moves, 60 ms apart, cover the distance. Step 4 lands halfway between from and to, so the
  // page sees a continuous drag rather than a jump.
  for (int step = 1; step <= 8; ++step) {
    const QPoint at = from + (to - from) * step / 8;
    QVERIFY(tests::WebappDriver::xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}));
    QTest::qWait(60);
  }
  QVERIFY(tests::WebappDriver::xdotool({"mouseup", "1"}));
  // Once 阿里山 sits at index 2, the other two rows must have moved up in order.
  DRIVE(page_.waitFor("document.querySelector('[data-test=queue-row][data-index=\"2\"] .title').textContent === '"
                      + QString::fromUtf8("阿里山") + "'",
                      10000, "the dragged song did not move to the end"));
  QCOMPARE(page_.texts("[data-test=queue-row] .title"),
           (QStringList{"Banana Boat", "Zebra Crossing", QString::fromUtf8("阿里山")}));
  // The song in hand moved with its row.
  DRIVE(page_.waitFor("document.querySelector('[data-test=queue-row].playing .title').textContent === '"
                      + QString::fromUtf8("阿里山") + "'",
                      5000, "the playing mark did not follow the song"));
  DRIVE(page_.closeAndStop());
}

int main(int argc, char** argv) {
  // The environment is prepared before the Application exists. The test object lives in an inner
  // scope, so its driver and server are destroyed while g_app is still alive.
  tests::prepareTestEnvironment();
  g_app = new Application(argc, argv);
  // The DPI is pinned at 96, so page sizes do not follow the host's scaling.
  g_app->setAttribute(Qt::AA_Use96Dpi, true);
  int result = 0;
  {
    WebappTest test;
    result = QTest::qExec(&test, argc, argv);
  }
  delete g_app;
  return result;
}

#include "test_webapp.moc"
