#pragma once

#include <QJsonArray>
#include <QString>
#include <optional>

namespace channel {

// The payload of "CallReturn" and "SignalEmit": the array's compact JSON text as a
// double-quoted JavaScript string literal followed by one space, so the page side can
// paste it into a script and parse it back. Quotes and backslashes are escaped,
// printable text (Chinese, emoji) stays as it is, other characters become \u escapes;
// characters beyond the 16-bit range are written as two \u escapes of their surrogate
// pair, since JavaScript has no \U escape.
QString toQuotedJson(const QJsonArray& array);

// The text a payload stands for, read as JavaScript reads a string literal (so the page
// gets the same value whether the literal is pasted into a script or handed over as a
// string); nothing when the payload is not one double-quoted literal, optionally
// followed by white space.
std::optional<QString> fromQuotedJson(const QString& payload);

}  // namespace channel
