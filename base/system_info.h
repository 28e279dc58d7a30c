#pragma once

#include <QString>
#include <QStringList>

// Questions about the machine: disk space, network interfaces, processor, memory,
// desktop and distribution. Stateless, callable from any thread; failures are logged
// and answered with an empty, "unknown" or false result.
namespace base {

bool GetDiskSpace(const QString& path, qint64* total, qint64* available);
QString GetMacAddress(const QString& device);
bool IsUnityDesktop();
QString GetCPUModelName();
QString GetMemoryTotal();
QStringList GetNetworkDeviceList();
QString GetFirstMacAddress();
// 52 hexadecimal characters derived from the processor, memory and first MAC address.
QString GetDeviceId();
QString GetDistribId();
QString GetDistribDescription();
// The value of a key of a release file read as INI ("/etc/lsb-release" for the two
// above), or "unknown".
QString GetReleaseValue(const QString& release_file, const QString& key);

}  // namespace base
