#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "dbus/dbus_handles.h"
#include "mutter/remote_desktop_link.h"

namespace tapdeck::mutter {

// RemoteDesktopLink over a private session bus connection (libdbus). The
// session's set-up and questions wait for mutter's answer; events go out
// at once, in order, and their answers are read when they are confirmed
// (mutter answers in order too). All the calls of a run share one
// deadline: a mutter that stops answering ends the run within it, whatever
// the number of calls. The first call that goes unanswered loses the link:
// nothing more is sent but the session's Stop, which mutter handles after
// the unanswered call once it goes on.
class DbusRemoteDesktop : public RemoteDesktopLink {
 public:
  // Null when there is no session bus.
  static std::unique_ptr<DbusRemoteDesktop> connect();
  ~DbusRemoteDesktop() override;

  std::optional<std::vector<LogicalMonitor>> read_monitors() override;
  std::optional<std::vector<std::string>> start_session(
      const std::vector<std::string>& connectors) override;
  bool answering() override;
  bool move_pointer(const std::string& stream, double x, double y) override;
  bool set_button(std::int32_t evdev_button, bool pressed) override;
  bool set_keysym(std::uint32_t keysym, bool pressed) override;
  bool set_keycode(std::uint32_t evdev_code, bool pressed) override;
  bool turn_wheel(std::int32_t steps) override;
  bool confirm() override;
  void stop_session() override;

 private:
  explicit DbusRemoteDesktop(desktop::dbus::Connection connection);
  std::optional<std::string> screen_cast_session();
  std::optional<std::string> record_monitor(const std::string& cast, const std::string& connector);
  desktop::dbus::Message session_call(const char* method);
  // The answer to a Properties.Get of the session's SessionId.
  desktop::dbus::Message read_session_id();
  // Sends an event; its answer is awaited until the deadline by confirm().
  bool send(desktop::dbus::Message call);
  // Sends the call and waits for its answer until the deadline; null on an
  // error answer or none.
  desktop::dbus::Message call(DBusMessage* message);
  // The time left until the deadline; none left loses the link.
  int milliseconds_left();
  // Whether `reply` is an answer at all (not a timeout or a lost connection).
  void note_answer(DBusMessage* reply, const char* error_name);

  desktop::dbus::Connection connection_;
  std::vector<desktop::dbus::PendingCall> unconfirmed_;  // events sent, in order
  std::string session_path_;  // the remote desktop session while it is open
  std::chrono::steady_clock::time_point deadline_;
  bool lost_ = false;
};

}  // namespace tapdeck::mutter
