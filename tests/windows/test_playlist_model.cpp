#include <QJsonObject>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include "app/application.h"
#include "service/signal_manager.h"
#include "service/skin_manager.h"
#include "tests/windows/windows_fixture.h"
#include "tests/windows/windows_test.h"
#include "ui/views/mini_player_playlist.h"
#include "ui/views/playlist_model.h"
#include "ui/views/song_info_json.h"

namespace {

service::SongInfo song(const QString& id, const QString& title, int program = 0) {
  service::SongInfo s;
  s.play_id = id;
  s.title = title;
  s.program = program;
  return s;
}

int playState(const ui::PlaylistModel& model, int row) {
  return model.data(model.index(row, 0)).toJsonObject().value("play_state").toInt();
}

}  // namespace

void WindowsTest::playlistRows() {
  ui::PlaylistModel model;
  QCOMPARE(model.rowCount(), 0);
  model.appendSongs({song("a", "A"), song("b", "B"), song("a", "A again"), song("c", "C")});
  QCOMPARE(model.rowCount(), 4);
  // Row 0 is current before any play is set, and not playing.
  QCOMPARE(playState(model, 0), 1);
  QCOMPARE(playState(model, 1), 2);
  model.setPlaying(true);
  QCOMPARE(playState(model, 0), 0);
  QCOMPARE(model.indexOfPlayId("a"), 0);
  QCOMPARE(model.indexOfPlayId("zz"), -1);
  QVERIFY(!model.data(model.index(0, 0), Qt::DecorationRole).isValid());
  QVERIFY(model.data(model.index(0, 0), Qt::EditRole).isValid());
  QCOMPARE(int(model.flags(model.index(0, 0))), 35);
  const QJsonObject row = model.data(model.index(1, 0)).toJsonObject();
  QCOMPARE(row.keys().size(), 11);
  QCOMPARE(ui::SongInfoFromJson(row).title, QStringLiteral("B"));
  // Removing rows before the current one keeps its number; both copies of an id go.
  model.setCurrentRow(3);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  model.removeSongs({"a"});
  QCOMPARE(reset.size(), 1);
  QCOMPARE(model.rowCount(), 2);
  QCOMPARE(model.currentRow(), 3);
  QCOMPARE(model.songAt(5).play_id, QString());
  QCOMPARE(model.songAt(-1).title, QString());
  model.setCurrentRow(-1);
  QCOMPARE(playState(model, 0), 2);
  QCOMPARE(playState(model, 1), 2);
  model.clear();
  QCOMPARE(model.rowCount(), 0);
  QCOMPARE(model.currentRow(), -1);
}

// The rows are painted from the skin: the playing row on the skin's "playing" picture,
// the others on the item picture; a double click on another row asks to play it, a
// right click on a row asks for its menu.
void WindowsTest::playlistPaintsAndReports() {
  QVERIFY(tests::managers().skinManager->changeSkin("default", "default", QColor()));
  ui::MiniPlayerPlaylist playlist(tests::windowPeers());
  playlist.addListElement({song("a", "Alpha"), song("b", "Beta", 5), song("c", "Gamma")});
  playlist.setCurrentPlay("a");
  playlist.setPlaying(true);
  playlist.move(100, 100);
  playlist.show();
  QVERIFY(QTest::qWaitForWindowExposed(&playlist));
  QListView* view = playlist.listView();
  const QRect first = view->visualRect(view->model()->index(0, 0));
  const QRect second = view->visualRect(view->model()->index(2, 0));
  QCOMPARE(first.height(), 30);
  QImage image;
  // The default skin's playing picture is its accent blue, the item picture its panel.
  QTRY_VERIFY_WITH_TIMEOUT(tests::countNear((image = view->viewport()->grab().toImage()), first.adjusted(30, 2, -70, -2),
                                            QColor(0x3f, 0xa9, 0xf5), 30) > 100,
                           10000);
  QVERIFY(tests::countNear(image, second.adjusted(30, 2, -70, -2), QColor(0x26, 0x27, 0x2c), 10) > 100);
  QCOMPARE(playlist.currentSong().play_id, QStringLiteral("a"));

  QSignalSpy play(&playlist, &ui::MiniPlayerPlaylist::changeCurrentPlay);
  auto doubleClick = [view](const QPoint& at) {
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  };
  doubleClick(first.center());
  QCOMPARE(play.size(), 0);
  doubleClick(second.center());
  QCOMPARE(play.size(), 1);
  QCOMPARE(play.at(0).at(0).toString(), QStringLiteral("c"));

  QSignalSpy menu(tests::managers().signalManager, &service::SignalManager::onMiniPlayerMenu);
  emit view->customContextMenuRequested(second.center());
  emit view->customContextMenuRequested(QPoint(10, 200));
  QCOMPARE(menu.size(), 1);
  QCOMPARE(menu.at(0).at(0).toString(), QStringLiteral("c"));
  // An unknown play id leaves no row current.
  playlist.setCurrentPlay("zz");
  QCOMPARE(playlist.currentSong().play_id, QString());
}
