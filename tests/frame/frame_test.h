#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

// The application frame's tests, split by area over the test_*.cpp files of this folder.
class FrameTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  // test_frame.cpp: arguments, command line, settings, files, threads, URLs, Application
  void cefArguments_data();
  void cefArguments();
  void qtArguments_data();
  void qtArguments();
  void commandLineQuery_data();
  void commandLineQuery();
  void localMediaFile();
  void settingsDefaultsAndOverrides();
  void settingsGarbledFileGivesDefaults();
  void settingsUnreadableOrUnwritable();
  void settingsAcrossThreads();
  void fileNames_data();
  void fileNames();
  void uniqueFilePath();
  void resolveInsideFolder_data();
  void resolveInsideFolder();
  void moveFileAcrossFileSystems();
  void textFiles();
  void threadManagerThreads();
  void workerObjectDeletedAfterItsSlot();
  void workerObjectBusyTooLongIsKept();
  void urlTable();
  void applicationIdentity();
  void quitLoopAfterOneSecond();

  // test_system.cpp: system information and zip archives
  void diskSpace();
  void networkAndMachine();
  void unityDesktop_data();
  void unityDesktop();
  void releaseFile();
  void zipArchives();
  void zipFailures();

  // test_x11.cpp: window helpers under Xvfb and openbox
  void edgeHitTest_data();
  void edgeHitTest();
  void windowStates_data();
  void windowStates();
  void minimizeWindow();
  void windowTypeMapsWindow();
  void inputPassThrough();
  void moveAndResizeThroughWindowManager();

  // test_process.cpp: process manager, single instance, the executable
  void restartCommand_data();
  void restartCommand();
  void exitEndsLoopAndRestartReleasesName();
  void forceExitKillsProcess();
  void firstInstanceStartsAndEndsOnSigterm();
  void secondInstanceHandsOver_data();
  void secondInstanceHandsOver();
  void noSessionBusRunsAsFirstInstance();

  // test_debugging_switches.cpp: no remote debugging through arguments or environment
  void inheritedFlagsWithoutDebugging_data();
  void inheritedFlagsWithoutDebugging();
  void noDebuggingPortFromEnvironment();

  // test_logging.cpp (last: the log manager takes over Qt's message handler)
  void logFormat_data();
  void logFormat();
  void copyTruncatedFileChecksWrites();
  void logsTrimmedAtStart();
  void pageLogsAndUploadCopies();
  void pageLogsGuardedAcrossThreads();
  void nativeLogKeepsErrorsOnly();
  void unwritableCacheRootGoesOn();
  void managersCreatedAndDeletedInOrder();

 private:
  // A private session bus for this test program, so that the single-instance name is
  // not shared with tests running in parallel.
  QProcess bus_daemon_;
  QString bus_address_;
};
