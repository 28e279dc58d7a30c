#pragma once

namespace service {
class CookieJar;
class DBusManager;
class FeedbackManager;
class LogManager;
class ProcessManager;
class ResourcesManager;
class SettingsManager;
class SignalManager;
class UrlManager;
}  // namespace service

namespace native {

// The services the bridge objects of a web window use, one field per peer. The wiring
// place fills one and hands it down to each web window's channel and bridge objects;
// none of them looks a service up anywhere else. Not owned: the services outlive every
// window.
struct Peers {
  service::SignalManager* signalManager = nullptr;
  service::SettingsManager* settingsManager = nullptr;
  service::UrlManager* urlManager = nullptr;
  service::LogManager* logManager = nullptr;
  service::ProcessManager* processManager = nullptr;
  service::DBusManager* dbusManager = nullptr;
  service::FeedbackManager* feedbackManager = nullptr;
  service::ResourcesManager* resourcesManager = nullptr;
  service::CookieJar* cookieJar = nullptr;
};

}  // namespace native
