#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// The desktop services' tests, split by class over the test_*.cpp files of this folder.
// The program gets a session bus and a system bus of its own (see initTestCase).
class DesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  // test_mpris.cpp: the MPRIS object driven by the real media player
  void mprisInterfacesAsIntrospected();
  void mprisFixedProperties();
  void mprisFollowsThePlayer();
  void mprisCommands_data();
  void mprisCommands();
  void mprisVolumeWrites_data();
  void mprisVolumeWrites();
  void mprisMetadataAndCover();

  // test_dbus_manager.cpp: single instance, restart, network state
  void secondStartReachesMprisObject();
  void unregisterKeepsName();
  void networkStateChanges();
  void isOnlineAsksNetworkManager_data();
  void isOnlineAsksNetworkManager();

  // test_resources_manager.cpp
  void osVersionAndDiskSpace();
  void deviceIdKeptInSettings();
  void chineseFonts();

  // test_auto_start.cpp
  void autoStartEntry();
  void startupParam_data();
  void startupParam();

  // test_default_client.cpp
  void defaultClientRegisters();
  void defaultClientLeavesOthers();

  // test_feedback_manager.cpp
  void feedbackUploadParts();
  void statisUploadParts();
  void failedUploadKeepsLog();
  void feedbackOnlyToUrlTable();

 private:
  QProcess session_bus_;
  QProcess system_bus_;
  QString session_address_;
  QString system_address_;
};

namespace desktop_test {

struct ToolResult {
  int exit_code = -1;
  QString out;
  QString err;
};

// Runs a command-line tool while this program's event loop goes on (the tool may be
// calling back into this process over D-Bus); fails the wait after timeout_ms.
ToolResult runTool(const QString& program, const QStringList& arguments, int timeout_ms = 30000);

// Starts a dbus-daemon and returns its address (empty on failure).
QString startBus(QProcess& daemon, const QStringList& arguments);

// A tagged local audio file of a few seconds, made with sox once per run.
QString toneFile();

}  // namespace desktop_test
