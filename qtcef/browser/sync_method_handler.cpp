/*
 * Maps the page's helper names to the request-cipher functions and runs them on one string
 * argument. Each run uses the cipher's two-call protocol: a call with a null output asks for the
 * needed length, then a second call fills a buffer of that length. The constructor first copies
 * the cipher's stored secrets from the settings into the cipher's global objects.
 */
#include "qtcef/browser/sync_method_handler.h"

#include <QByteArray>
#include <QDebug>
#include <QJsonValue>
#include <cstring>
#include <memory>

#include "qtcef/common/request_cipher.h"
#include "service/settings_manager.h"

namespace qtcef {

namespace {

using CipherFunction = int (*)(const char*, unsigned int, char*, unsigned int*);

// Two pairs of names share a function, so "encodeAnonymousId2" and "serialData2" give the same
// results as the names without the 2.
const struct {
  const char* name;
  CipherFunction function;
} kMethods[] = {
    {"encodeAnonymousId", VireolaSerialAnonymousId},
    {"encodeAnonymousId2", VireolaSerialAnonymousId},
    {"encryptId", VireolaSerialDoc},
    {"serialData", VireolaSerialData},
    {"serialData2", VireolaSerialData},
};

// Each settings key fills the global object beside it. These objects are shared by every handler
// and every cipher call.
const struct {
  char* object;
  const char* key;
} kStoredSecrets[] = {
    {en_key, "key"},           {en_linux_key, "linux-key"}, {en_util_key, "util-key"}, {en_boundary, "boundary"},
    {en_nobody, "nobody"},     {en_use, "use"},             {en_md5, "md5"},
};

// A stored object is its base64 text in 16-bit little-endian units, closed by zero bytes.
void storeText(char* object, const QByteArray& text) {
  // Clearing first leaves a zero-filled object when the text is too long, so Str later finds no
  // characters in it.
  std::memset(object, 0, VIREOLA_STORED_CAPACITY);
  // Each character takes two bytes, and two zero bytes close the text: a 10-character text, for
  // example, needs 22 bytes.
  if (text.size() * 2 + 2 > VIREOLA_STORED_CAPACITY) {
    qWarning() << "[SyncMethodHandler] stored secret too long, ignored";
    return;
  }
  for (int i = 0; i < text.size(); ++i) {
    // The odd bytes stay zero from the memset. Str skips single zero bytes and stops at the first
    // two in a row.
    object[2 * i] = text.at(i);
  }
}

}  // namespace

SyncMethodHandler::SyncMethodHandler() {
  loadStoredSecrets();
}

void SyncMethodHandler::loadStoredSecrets() {
  // The handler is made before the managers: it reads the settings file through its
  // own reader, which sees the same file and defaults as the program's.
  const service::SettingsManager settings;
  for (const auto& secret : kStoredSecrets) {
    storeText(secret.object,
              settings.value(QStringLiteral("RequestCipher"), QLatin1String(secret.key)).toString().toLatin1());
  }
}

bool SyncMethodHandler::execute(const QString& name, const QJsonArray& arguments, QString* retval,
                                QString* exception) const {
  CipherFunction function = nullptr;
  for (const auto& method : kMethods) {
    if (name == QLatin1String(method.name)) {
      function = method.function;
      break;
    }
  }
  if (!function) {
    return false;
  }
  retval->clear();
  exception->clear();
  if (arguments.size() != 1) {
    *exception = QStringLiteral("Argument count mismatch, expecting 1");
    return true;
  }
  if (!arguments.at(0).isString()) {
    *exception = QStringLiteral("Argument 0 should be a string");
    return true;
  }
  const QByteArray in = arguments.at(0).toString().toUtf8();
  const auto len = static_cast<unsigned int>(in.size());
  unsigned int out_len = 0;
  // 2 is the cipher's size answer. Any other result from the sizing call is reported to the page
  // as an exception.
  if (function(in.constData(), len, nullptr, &out_len) != 2) {
    *exception = QStringLiteral("Step 2 failed");
    return true;
  }
  QByteArray out(static_cast<int>(out_len), '\0');
  if (function(in.constData(), len, out.data(), &out_len) != 1) {
    *exception = QStringLiteral("Step 1 failed");
    return true;
  }
  // The second call may lower out_len, as the token functions do, so the unused tail is dropped
  // before UTF-8 decoding.
  out.resize(static_cast<int>(out_len));
  *retval = QString::fromUtf8(out);
  return true;
}

}  // namespace qtcef
