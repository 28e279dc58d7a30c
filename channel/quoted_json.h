#pragma once

#include <QJsonArray>
#include <QString>

namespace channel {

// The payload of "CallReturn" and "SignalEmit": the array's compact JSON text as a
// double-quoted JavaScript string literal followed by one space, so the page side can
// paste it into a script and parse it back. Quotes and backslashes are escaped,
// printable text (Chinese, emoji) stays as it is, other characters become \u escapes;
// characters beyond the 16-bit range are written as two \u escapes of their surrogate
// pair, since JavaScript has no \U escape.
QString toQuotedJson(const QJsonArray& array);

}  // namespace channel
