#pragma once

#include <QJsonArray>
#include <QString>

namespace qtcef {

// The page's five synchronous helpers ("encodeAnonymousId", "encodeAnonymousId2",
// "encryptId", "serialData", "serialData2"), computed by the request-parameter cipher
// functions. The page reaches them through the scheme's "native" host.
class SyncMethodHandler {
 public:
  // Loads the cipher functions' stored secrets from the settings.
  SyncMethodHandler();

  // False when name is none of the five. Otherwise true, with the result text in
  // *retval, or the exception text for the page in *exception (retval then empty).
  bool execute(const QString& name, const QJsonArray& arguments, QString* retval, QString* exception) const;

  // Fills the cipher functions' stored secrets from the settings group "RequestCipher".
  static void loadStoredSecrets();
};

}  // namespace qtcef
