#pragma once

#include <QStringList>

namespace channel {

// The page's asynchronous window functions, one per native method, in the order in
// which they are bound on window (and in which the dispatcher tests them).
const QStringList& methodNameList();

// The synchronous helpers, bound after the asynchronous functions.
const QStringList& syncMethodNameList();

}  // namespace channel
