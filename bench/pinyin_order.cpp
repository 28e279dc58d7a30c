// Sorts 10,000 rows of mixed Chinese and Latin titles with the pinyin collation and
// compares the time with SQLite's own binary ORDER BY on the same rows (the floor). The
// two sorts take turns for several rounds; the ratio is the median of the rounds'
// pinyin time over floor time (a cost: below 1 would be better, 3 is the goal).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "service/database_worker.h"

namespace {

constexpr int kRows = 10000;
constexpr int kRounds = 7;

QString randomTitle(QRandomGenerator* random) {
  QString title;
  const int length = 2 + random->bounded(8);
  for (int i = 0; i < length; ++i) {
    if (random->bounded(4) == 0) {
      title += QChar(static_cast<char16_t>('a' + random->bounded(26)));
    } else {
      title += QChar(static_cast<char16_t>(0x4e00 + random->bounded(0x9fa5 - 0x4e00)));
    }
  }
  return title;
}

double timeQuery(service::DatabaseWorker* db, const QString& sql, int* rows) {
  QElapsedTimer timer;
  timer.start();
  bool ok = false;
  *rows = db->exec(sql, &ok).size();
  return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir work;
  QObject owner;
  service::DatabaseWorker db(&owner);
  if (!work.isValid() || !db.open(work.filePath("bench.db"))) {
    return 1;
  }
  bool ok = false;
  db.exec(QStringLiteral("CREATE TABLE track (title TEXT)"), &ok);
  QRandomGenerator random(42);
  db.exec(QStringLiteral("BEGIN"), &ok);
  for (int i = 0; i < kRows; ++i) {
    db.execBound(QStringLiteral("INSERT INTO track VALUES (?)"), {randomTitle(&random)}, &ok);
  }
  db.commit();

  int rows = 0;
  const QString pinyin_sql = QStringLiteral("SELECT title FROM track ORDER BY title COLLATE pinyin_asc");
  const QString floor_sql = QStringLiteral("SELECT title FROM track ORDER BY title");
  // The first run also loads the pinyin table; it is reported on its own.
  const double first_ms = timeQuery(&db, pinyin_sql, &rows);
  std::printf("first pinyin ORDER BY over %d rows, with the table load: %.1f ms\n", rows, first_ms);
  std::vector<double> ratios;
  for (int round = 0; round < kRounds; ++round) {
    const double floor_ms = timeQuery(&db, floor_sql, &rows);
    const double pinyin_ms = timeQuery(&db, pinyin_sql, &rows);
    ratios.push_back(pinyin_ms / floor_ms);
    std::printf("round %d: pinyin ORDER BY %.1f ms, binary ORDER BY floor %.1f ms, ratio %.2f\n", round + 1, pinyin_ms,
                floor_ms, ratios.back());
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("pinyin time over floor time, min %.2f, max %.2f, median (below 3 meets the goal): ratio %.2f\n",
              ratios.front(), ratios.back(), ratios[ratios.size() / 2]);
  return 0;
}
