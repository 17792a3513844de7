#pragma once

#include <memory>

#include "dbus/dbus_handles.h"
#include "mutter/remote_desktop_link.h"

namespace tapdeck::mutter {

// RemoteDesktopLink over a private session bus connection (libdbus). Every
// call waits for mutter's answer, so an error is seen where it happens and
// the events reach mutter in order.
class DbusRemoteDesktop : public RemoteDesktopLink {
 public:
  // Null when there is no session bus.
  static std::unique_ptr<DbusRemoteDesktop> connect();
  ~DbusRemoteDesktop() override;

  std::optional<std::vector<LogicalMonitor>> read_monitors() override;
  std::optional<std::vector<std::string>> start_session(
      const std::vector<std::string>& connectors) override;
  bool move_pointer(const std::string& stream, double x, double y) override;
  bool set_button(std::int32_t evdev_button, bool pressed) override;
  bool set_keysym(std::uint32_t keysym, bool pressed) override;
  bool set_keycode(std::uint32_t evdev_code, bool pressed) override;
  bool turn_wheel(std::int32_t steps) override;
  void stop_session() override;

 private:
  explicit DbusRemoteDesktop(desktop::dbus::Connection connection);
  std::optional<std::string> screen_cast_session();
  std::optional<std::string> record_monitor(const std::string& cast, const std::string& connector);
  desktop::dbus::Message session_call(const char* method);
  bool send(desktop::dbus::Message call);

  desktop::dbus::Connection connection_;
  std::string session_path_;  // the remote desktop session while it is open
};

}  // namespace tapdeck::mutter
