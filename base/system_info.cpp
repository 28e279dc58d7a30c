/*
 * Reads machine facts from /proc, /etc/lsb-release, statvfs64 and an interface ioctl. GetDeviceId
 * combines three of them, the CPU model, the total memory and the first non-zero hardware address,
 * into one hashed identifier; the other functions answer on their own. Each function opens and
 * closes what it reads on every call and keeps no state between calls.
 */
#include "base/system_info.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QSettings>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace base {

namespace {

// The first line of a /proc file that begins with prefix, without every occurrence of
// the prefix; empty at the first empty line or the end.
QString findProcLine(QFile& file, const QString& prefix) {
  QTextStream stream(&file);
  QString line;
  // The loop stops at the first empty line: in /proc/cpuinfo that ends the first processor's
  // block, so only its lines are searched.
  while (stream.readLineInto(&line) && !line.isEmpty()) {
    if (line.startsWith(prefix)) {
      return line.remove(prefix);
    }
  }
  return QString();
}

}  // namespace

bool GetDiskSpace(const QString& path, qint64* total, qint64* available) {
  // Both sizes are block counts times f_bsize, in bytes; f_bavail counts the blocks open to an
  // unprivileged user.
  struct statvfs64 info;
  if (::statvfs64(path.toUtf8().constData(), &info) != 0) {
    return false;
  }
  *total = static_cast<qint64>(info.f_bsize) * static_cast<qint64>(info.f_blocks);
  *available = static_cast<qint64>(info.f_bsize) * static_cast<qint64>(info.f_bavail);
  return true;
}

QString GetMacAddress(const QString& device) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    qWarning() << "[base]::GetMacAddress() failed to open socket!";
    return QString();
  }
  struct ifreq request;
  std::memset(&request, 0, sizeof(request));
  // The kernel's names are at most IFNAMSIZ - 1 bytes: a longer name names no device
  // (cutting it could name another one).
  const QByteArray name = device.toUtf8();
  int result = -1;
  // A name shorter than IFNAMSIZ leaves at least one zero byte from the memset as its terminator,
  // since memcpy copies no NUL of its own.
  if (name.size() < IFNAMSIZ) {
    std::memcpy(request.ifr_name, name.constData(), static_cast<size_t>(name.size()));
    result = ::ioctl(fd, SIOCGIFHWADDR, &request);
  }
  ::close(fd);
  if (result < 0) {
    qWarning() << "[base]::GetMaAddress() calls ioctl() error!";
    return QString();
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
  // Six bytes as two hex digits each, joined by five colons, make 17 characters plus the
  // terminator.
  char text[18];
  std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2], bytes[3],
                bytes[4], bytes[5]);
  return QString::fromLatin1(text);
}

bool IsUnityDesktop() {
  return qgetenv("XDG_CURRENT_DESKTOP") == "Unity";
}

QString GetCPUModelName() {
  QFile file(QStringLiteral("/proc/cpuinfo"));
  if (!file.open(QIODevice::ReadOnly)) {
    qCritical() << "[base]::GetCPUModelName() failed to open /proc/cpuinfo";
    return QString();
  }
  return findProcLine(file, QStringLiteral("model name\t"));
}

QString GetMemoryTotal() {
  QFile file(QStringLiteral("/proc/meminfo"));
  if (!file.open(QIODevice::ReadOnly)) {
    qCritical() << "[base]::GetMemoryTotal() Failed to open /proc/meminfo.";
    return QString();
  }
  // A line such as "MemTotal:       16318412 kB" becomes "16318412kB".
  return findProcLine(file, QStringLiteral("MemTotal:")).remove(QLatin1Char(' '));
}

QStringList GetNetworkDeviceList() {
  QStringList devices;
  QFile file(QStringLiteral("/proc/net/dev"));
  if (!file.open(QIODevice::ReadOnly)) {
    qCritical() << "[base]::GetNetworkDeviceList() failed to open" << "/proc/net/dev";
    return devices;
  }
  QTextStream stream(&file);
  QString line;
  while (stream.readLineInto(&line) && !line.isEmpty()) {
    // The two header lines of /proc/net/dev contain '|' and are skipped; a device line like "
    // eth0: 123 ..." gives "eth0".
    if (line.contains(QLatin1Char('|'))) {
      continue;
    }
    const int colon = line.indexOf(QLatin1Char(':'));
    if (colon > 0) {
      devices << line.left(colon).remove(QLatin1Char(' '));
    }
  }
  return devices;
}

QString GetFirstMacAddress() {
  for (const QString& device : GetNetworkDeviceList()) {
    const QString address = GetMacAddress(device);
    // Skips addresses ending in 00:00, such as the loopback device's all-zero one.
    if (!address.endsWith(QLatin1String("00:00"))) {
      return address;
    }
  }
  return QString();
}

QString GetDeviceId() {
  QString text = GetCPUModelName() + GetMemoryTotal() + GetFirstMacAddress();
  if (text.isEmpty()) {
    // If all three facts are empty, the current time in milliseconds is hashed instead, so such
    // calls give a different identifier each time.
    text = QString::number(QDateTime::currentMSecsSinceEpoch());
  }
  const QByteArray digest = QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Sha256).toHex();
  // The SHA-256 digest is 64 hex digits; only the first 52 are kept.
  return QString::fromLatin1(digest.left(52));
}

QString GetReleaseValue(const QString& release_file, const QString& key) {
  const QSettings release(release_file, QSettings::IniFormat);
  // QSettings reads the file as INI; a missing file or key gives "unknown".
  return release.value(key, QStringLiteral("unknown")).toString();
}

QString GetDistribId() {
  return GetReleaseValue(QStringLiteral("/etc/lsb-release"), QStringLiteral("DISTRIB_ID"));
}

QString GetDistribDescription() {
  return GetReleaseValue(QStringLiteral("/etc/lsb-release"), QStringLiteral("DISTRIB_DESCRIPTION"));
}

}  // namespace base
