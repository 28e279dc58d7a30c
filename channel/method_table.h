#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace channel {

class Channel;

// One entry of the dispatcher's chain: a page method name with one parameter list. The
// entries come from channel/bridge_methods.def, in its order.
struct MethodEntry {
  QByteArray page_name;                  // "winhelper.setWindowTitle"
  QByteArray class_name;                 // "WinHelper"
  QByteArray method_name;                // "setWindowTitle"
  QList<QByteArray> parameter_types;     // "QString", ...
  QList<QByteArray> cast_words;          // per parameter; empty for a value that never fails
  QByteArray result_type;                // "void" for none
  // Converts the arguments (their count already matches), calls the method on the
  // channel's object and packs its result into *result. On a refused argument it sets
  // *refused_argument to that argument's index, calls nothing and returns false.
  std::function<bool(Channel& channel, const QJsonArray& arguments, QJsonArray* result,
                     int* refused_argument)>
      invoke;

  QString countText() const;
  QString castText(int index) const;
};

class MethodTable {
 public:
  // The dispatcher's chain, in order.
  static const std::vector<MethodEntry>& entries();
  // Every page method name, built or not yet, once each in chain order: the window
  // functions the page side binds.
  static const QStringList& pageFunctionNames();
};

}  // namespace channel
