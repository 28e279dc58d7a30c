#pragma once

#include <QObject>
#include <QString>

namespace dbus {
class MprisAdapterObject;
class NetworkManagerInterface;
}  // namespace dbus

namespace service {

class MediaPlayer;
class SignalManager;

// The program's D-Bus presence: the MPRIS object on the session bus (under the name the
// single-instance hand-off took at start) and NetworkManager's state on the system bus.
// Lives on the main thread.
class DBusManager : public QObject {
  Q_OBJECT

 public:
  // Both peers are required: the MPRIS object reads the player and speaks to the hub.
  DBusManager(MediaPlayer* media_player, SignalManager* signal_manager);
  ~DBusManager() override;

  // Asks NetworkManager and waits for its answer: true when it reports global
  // connectivity (70), false for any other state, true when it cannot be asked.
  bool isOnline();
  // Drops the MPRIS object from the session bus before a restart; the name stays.
  void unregisterMprisObject();

 signals:
  void connectivityChanged(bool is_online);

 private slots:
  void handleNMStateChanged(uint state);

 private:
  dbus::MprisAdapterObject* mpris_adapter_object_;
  dbus::NetworkManagerInterface* network_manager_interface_;
};

// The single-instance hand-off, run by main before any manager exists. The MPRIS bus
// name is the lock: the first process to register it is the first instance and keeps it.
//
// Takes the name and answers false (this is the first instance), or, when another
// process holds it, asks that one to raise its main window and answers true. Without a
// session bus there is nobody to hand over to: false (run alone, without MPRIS), and a
// warning.
bool raiseRunningInstance();
// Like raiseRunningInstance, but hands a media file to the running instance.
bool openUriInRunningInstance(const QString& media_path);
// Gives the name up, so that a process started to replace this one becomes the first
// instance.
void releaseRunningInstanceName();

}  // namespace service
