#include "channel/method_name_list.h"

#include "channel/method_table.h"

namespace channel {

// Derived from the bridge's one method table, so the page gets exactly the functions
// the dispatcher knows (built or still to come).
const QStringList& methodNameList() {
  return MethodTable::pageFunctionNames();
}

const QStringList& syncMethodNameList() {
  static const QStringList names = {
      QStringLiteral("encodeAnonymousId"), QStringLiteral("encodeAnonymousId2"), QStringLiteral("encryptId"),
      QStringLiteral("serialData"), QStringLiteral("serialData2"),
  };
  return names;
}

}  // namespace channel
