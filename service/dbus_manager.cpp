#include "service/dbus_manager.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDebug>

#include "dbus/mpris_adapter_object.h"
#include "dbus/mpris_adaptor.h"
#include "dbus/mpris_interface.h"
#include "dbus/mpris_names.h"
#include "dbus/mpris_player_adapter.h"
#include "dbus/mpris_player_interface.h"
#include "dbus/network_manager_interface.h"

namespace service {

namespace {

// NetworkManager's NMState values that the program tells apart.
constexpr uint kNmStateDisconnected = 20;
constexpr uint kNmStateConnectedGlobal = 70;

// Registers the name on the session bus: true when this process now holds it. Without a
// session bus, true as well: nobody else can be reached, so this process runs alone.
bool takeInstanceName(QDBusConnection& bus) {
  if (!bus.isConnected()) {
    qWarning() << "[DBusManager] no session bus, running as the first instance:" << bus.lastError().message();
    return true;
  }
  return bus.registerService(dbus::kMprisServiceName);
}

}  // namespace

DBusManager::DBusManager(MediaPlayer* media_player, SignalManager* signal_manager)
    : QObject(nullptr),
      mpris_adapter_object_(new dbus::MprisAdapterObject(media_player, signal_manager)),
      network_manager_interface_(nullptr) {
  setObjectName(QStringLiteral("dbus_manager"));
  new dbus::MprisAdaptor(mpris_adapter_object_);
  new dbus::MprisPlayerAdapter(mpris_adapter_object_);
  // A path already taken leaves the program without MPRIS, which it can live with.
  QDBusConnection::sessionBus().registerObject(dbus::kMprisObjectPath, mpris_adapter_object_,
                                               QDBusConnection::ExportAdaptors);
  network_manager_interface_ = new dbus::NetworkManagerInterface(nullptr);
  connect(network_manager_interface_, &dbus::NetworkManagerInterface::StateChanged, this,
          &DBusManager::handleNMStateChanged);
}

DBusManager::~DBusManager() {
  delete mpris_adapter_object_;
  delete network_manager_interface_;
}

bool DBusManager::isOnline() {
  QDBusPendingCall call = network_manager_interface_->state();
  call.waitForFinished();
  if (call.isError()) {
    return true;
  }
  // The state may come plain or wrapped in a variant; anything but a number is no state.
  QVariant value = call.reply().arguments().value(0);
  if (value.userType() == qMetaTypeId<QDBusVariant>()) {
    value = value.value<QDBusVariant>().variant();
  }
  switch (value.userType()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
      return value.toULongLong() == kNmStateConnectedGlobal;
    default:
      return false;
  }
}

void DBusManager::unregisterMprisObject() {
  QDBusConnection::sessionBus().unregisterObject(dbus::kMprisObjectPath, QDBusConnection::UnregisterNode);
}

void DBusManager::handleNMStateChanged(uint state) {
  if (state == kNmStateConnectedGlobal) {
    emit connectivityChanged(true);
  } else if (state == kNmStateDisconnected) {
    emit connectivityChanged(false);
  }
}

bool raiseRunningInstance() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (takeInstanceName(bus)) {
    return false;
  }
  // No reply is awaited: the call leaves with the connection's queue.
  dbus::MprisInterface running(dbus::kMprisServiceName, dbus::kMprisObjectPath, bus);
  running.Raise();
  return true;
}

bool openUriInRunningInstance(const QString& media_path) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (takeInstanceName(bus)) {
    return false;
  }
  dbus::MprisPlayerInterface running(dbus::kMprisServiceName, dbus::kMprisObjectPath, bus);
  running.OpenUri(media_path);
  return true;
}

void releaseRunningInstanceName() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    bus.unregisterService(dbus::kMprisServiceName);
  }
}

}  // namespace service
