#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "app/application.h"
#include "service/lrc_manager.h"
#include "service/media_player.h"
#include "service/settings_manager.h"
#include "service/signal_manager.h"
#include "service/skin_manager.h"
#include "tests/common/own_display.h"
#include "tests/common/pointer_drag.h"
#include "tests/windows/windows_fixture.h"
#include "tests/windows/windows_test.h"
#include "ui/views/colored_icon_button.h"
#include "ui/views/desktop_lyrics.h"
#include "ui/views/flat_button.h"
#include "ui/views/icon_button.h"
#include "ui/views/lrc_plain_frame.h"
#include "ui/views/mini_player.h"
#include "ui/views/mini_player_info_panel.h"
#include "ui/views/mini_player_lrc.h"
#include "ui/views/mini_player_playlist.h"
#include "ui/views/mini_player_title.h"
#include "ui/views/volume_window.h"
#include "ui/window_manager.h"
#include "ui/x11_util.h"

namespace {

service::SongInfo row(const QString& id, int program = 0) {
  service::SongInfo s;
  s.play_id = id;
  s.title = "Song " + id;
  s.program = program;
  return s;
}

void playTrack(const QString& type) {
  tests::managers().mediaPlayer->setInfo({{"songName", "Moon"}, {"artistName", "Singer"}, {"songType", type}});
}

}  // namespace

// Shown through the window manager, the mini player is a stay-on-top utility bar; the
// page's current play picks its buttons, the player's state its page and play button.
void WindowsTest::miniPlayerWindowAndButtons() {
  QVERIFY(tests::managers().skinManager->changeSkin("default", "default", QColor()));
  tests::managers().settingsManager->setValue("UIMiniPlayer", "window-position", QPoint(-4000, 9000));
  // As in the program, the desktop lyrics come first: their renderer looks up the line
  // the mini player shows.
  ui::DesktopLyrics lyrics(tests::windowPeers());
  ui::MiniPlayer mini(tests::windowPeers());
  ui::WindowManager windows{native::Peers()};
  windows.setNativeWindows(nullptr, &mini);
  windows.setNativeWindowShow("mini_player", true);
  QVERIFY(QTest::qWaitForWindowExposed(&mini));
  QCOMPARE(mini.pos(), QPoint(200, 200));
  QTRY_VERIFY_WITH_TIMEOUT(tests::windowProperty(&mini, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_UTILITY"),
                           10000);
  QTRY_VERIFY_WITH_TIMEOUT(tests::windowProperty(&mini, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"), 10000);
  QCOMPARE(windows.getNativeWindowRect("mini_player"), QRect(0, 0, 303, 48));
  QCOMPARE(windows.getNativeWindowRect("other"), QRect(0, 0, 0, 0));

  // The skin's default cover goes out for MPRIS.
  QSignalSpy cover(tests::managers().signalManager, &service::SignalManager::onAlbumCoverUpdated);
  mini.setCoverDefault();
  QCOMPARE(cover.last().at(0).toString(), QStringLiteral(":/webapp/style/skin/default/mini/album/default.png"));
  QVERIFY(!mini.coverLabel()->pixmap(Qt::ReturnByValue).isNull());

  mini.addListElement({row("1"), row("2", 7), row("3")});
  emit tests::managers().lrcManager->setLyrics("[00:01.00]moon line\n[00:04.00]more\n", QString());
  playTrack("fm");
  mini.setCurrentPlay("1");
  QVERIFY(!mini.deleteButton()->isHidden());
  QVERIFY(mini.previousButton()->isHidden());
  QVERIFY(mini.playlistButton()->isHidden());
  QVERIFY(!mini.likeButton()->isHidden());
  QCOMPARE(mini.currentPage(), 2);  // timed lyrics: the lyric line
  playTrack("normal");
  mini.setCurrentPlay("2");
  QVERIFY(mini.deleteButton()->isHidden());
  QVERIFY(!mini.previousButton()->isHidden());
  QVERIFY(!mini.praiseButton()->isHidden());
  QVERIFY(mini.likeButton()->isHidden());

  emit tests::managers().mediaPlayer->stateChanged(QMediaPlayer::PlayingState);
  QVERIFY(mini.playPauseButton()->isChecked());
  QCOMPARE(mini.playPauseButton()->toolTip(), QStringLiteral("Pause"));
  emit tests::managers().mediaPlayer->stateChanged(QMediaPlayer::PausedState);
  QVERIFY(!mini.playPauseButton()->isChecked());
  QCOMPARE(mini.currentPage(), 1);

  QSignalSpy favour(tests::managers().signalManager, &service::SignalManager::onRequestFavorSong);
  emit tests::managers().signalManager->onSetFavorMark(true);
  QVERIFY(mini.praiseButton()->isChecked());
  mini.praiseButton()->click();
  QCOMPARE(favour.last().at(0).toInt(), 0);

  // The playlist drops down to 335 pixels and back.
  mini.playlistButton()->click();
  QTRY_COMPARE_WITH_TIMEOUT(mini.height(), 335, 10000);
  QTRY_COMPARE_WITH_TIMEOUT(mini.playlist()->height(), 287, 10000);
  mini.playlistButton()->click();
  QTRY_COMPARE_WITH_TIMEOUT(mini.height(), 48, 10000);

  // The lyric line shows the current line, centred when it fits.
  mini.resize(303, 48);
  emit tests::managers().mediaPlayer->mediaPositionChanged(1500);
  QCOMPARE(mini.lyricFrame()->lineFrame()->line().text, QStringLiteral("moon line"));
  QVERIFY(!mini.lyricFrame()->lineFrame()->isScrolling());

  // A line of a track whose length is not known yet, starting at 0: its span is 0 and
  // it counts as sung, the end of the text at the right edge.
  emit tests::managers().lrcManager->setLyrics("[00:00.00]a lyric line far too long for the strip of the mini player\n",
                                               QString());
  emit tests::managers().mediaPlayer->mediaPositionChanged(500);
  ui::LrcPlainFrame* line = mini.lyricFrame()->lineFrame();
  const int text_width = QFontMetrics(QFont("Sans", 10)).horizontalAdvance(line->line().text);
  QVERIFY(line->isScrolling());
  QCOMPARE(line->xOffset(), line->width() - text_width);

  QSignalSpy main(tests::managers().signalManager, &service::SignalManager::onRequestChangeToMain);
  QSignalSpy close(tests::managers().signalManager, &service::SignalManager::onRequestMainWindowClose);
  mini.showMainButton()->click();
  mini.closeButton()->click();
  QCOMPARE(main.size(), 1);
  QCOMPARE(close.size(), 1);
  QVERIFY(!mini.isVisible());
  emit tests::managers().mediaPlayer->stateChanged(QMediaPlayer::StoppedState);
}

// With the real pointer: clicks reach the hub, resting on the title drops the info strip
// down, and the volume popup opens over its button and reports a press.
void WindowsTest::miniPlayerPointer() {
  QVERIFY(tests::pointerTo(QPoint(5, 5)));
  QVERIFY(tests::managers().skinManager->changeSkin("default", "default", QColor()));
  tests::managers().settingsManager->setValue("UIMiniPlayer", "window-position", QPoint(300, 300));
  ui::MiniPlayer mini(tests::windowPeers());
  mini.show();
  QVERIFY(QTest::qWaitForWindowExposed(&mini));
  mini.addListElement({row("1")});
  playTrack("normal");
  emit tests::managers().lrcManager->setLrcEmpty();
  mini.setCurrentPlay("1");
  QCOMPARE(mini.currentPage(), 1);

  // Resting on the title shows the controls and drops the strip down.
  QVERIFY(tests::pointerTo(mini.titleFrame()->mapToGlobal(QPoint(40, 20))));
  QTRY_COMPARE_WITH_TIMEOUT(mini.currentPage(), 0, 10000);
  QTRY_COMPARE_WITH_TIMEOUT(mini.height(), 80, 10000);
  QCOMPARE(mini.infoPanel()->titleLabel()->text(), QStringLiteral("Moon"));

  QSignalSpy next(tests::managers().signalManager, &service::SignalManager::onPlayNext);
  QSignalSpy volume(tests::managers().signalManager, &service::SignalManager::onRequestChangeVolume);
  QVERIFY(tests::pointerTo(mini.nextButton()->mapToGlobal(QPoint(10, 10))));
  tests::click(1);
  QTRY_COMPARE_WITH_TIMEOUT(next.size(), 1, 10000);

  QVERIFY(tests::pointerTo(mini.volumeButton()->mapToGlobal(QPoint(10, 10))));
  tests::click(1);
  ui::VolumeWindow* popup = mini.volumeWindow();
  QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 10000);
  QCOMPARE(popup->pos().x(), mini.volumeButton()->mapToGlobal(QPoint(0, 0)).x() - 50);
  QTRY_VERIFY_WITH_TIMEOUT(tests::windowProperty(popup, "_NET_WM_WINDOW_TYPE").contains("_NET_WM_WINDOW_TYPE_DOCK"),
                           10000);
  QTRY_COMPARE_WITH_TIMEOUT(ui::ServerGeometry(popup).topLeft(), popup->pos(), 10000);
  QVERIFY(tests::pointerTo(popup->mapToGlobal(QPoint(107, 20))));
  tests::click(1);
  QTRY_COMPARE_WITH_TIMEOUT(volume.size(), 1, 10000);
  QCOMPARE(volume.at(0).at(0).toInt(), 100);
  // Leaving the popup closes it.
  QVERIFY(tests::pointerTo(QPoint(5, 5)));
  QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), 10000);
}
