/*
 * Answers polls about a window from a kept description, asking the extension again when that may
 * be out of date. describe_window drains the arrived signals through read_changes, note_signal
 * turns the relevant ones into stale_, and ask_window makes the blocking GetWindow call. stale_,
 * asked_id_ and description_ belong together: the description counts only for the id it was asked
 * for and while stale_ is false. A lost bus drops the connection, and the next poll connects anew.
 */
#include "gnome_shell/gnome_shell_tracker_platform.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "gnome_shell/shell_windows.h"

namespace paneprobe {
namespace {

// As long as paneprobe waits for an X server: a shell that does not answer
// within this reads as not found.
constexpr int kShellAnswerMilliseconds = 1000;

constexpr char kNoExtensionMessage[] =
    "paneprobe: GNOME Shell does not run the desktop-hands extension; enable it with "
    "`gnome-extensions enable desktop-hands@desktop-hands` (log out and in first if it was "
    "just installed)\n";

DbusConnection open_session_bus() {
  DbusErrorHolder error;
  // Private, since a shared libdbus connection must not be closed by one of its users, and
  // DbusConnection closes what it holds.
  DbusConnection bus(dbus_bus_get_private(DBUS_BUS_SESSION, error.get()));
  // dbus_bus_get_private turns exit-on-disconnect on; left so, the end of the session bus would
  // end the whole process.
  if (bus) dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);
  return bus;
}

// The extension's window changes, and its name changing hands.
constexpr const char* kSignalRules[] = {
    "type='signal',interface='org.desktophands.Windows',member='WindowChanged'",
    "type='signal',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='org.desktophands.Windows'",
};

bool is_window_changed(DBusMessage* message) {
  return dbus_message_is_signal(message, kShellWindowsInterface, "WindowChanged");
}

// Whether anything waits to be read: a poll of the socket, cheaper than
// libdbus's own read, which most polls do not need. Messages already queued
// (signals that came during a call) count too.
bool bus_has_news(DBusConnection* bus) {
  // Queued messages have already left the socket, so the poll below would not see them.
  if (dbus_connection_get_dispatch_status(bus) == DBUS_DISPATCH_DATA_REMAINS) return true;
  int fd = -1;
  if (!dbus_connection_get_unix_fd(bus, &fd)) return true;
  pollfd watched{fd, POLLIN, 0};
  // A hangup is reported even though only POLLIN is requested, and a failed poll gives -1; both
  // count as news, so the read that follows can notice a lost bus.
  return ::poll(&watched, 1, 0) != 0;
}

}  // namespace

bool session_bus_has_name(const char* name) {
  DbusConnection bus = open_session_bus();
  if (!bus) return false;
  DbusErrorHolder error;
  // A failed query also gives FALSE, so an error reads as no owner.
  return dbus_bus_name_has_owner(bus.get(), name, error.get()) != FALSE;
}

std::string GnomeShellTrackerPlatform::start_error() {
  if (session_bus_has_name(kShellWindowsService)) return {};
  return kNoExtensionMessage;
}

bool GnomeShellTrackerPlatform::connect() {
  bus_ = open_session_bus();
  if (!bus_) return false;
  // With a null error libdbus queues the rule without waiting for the bus. It still goes out ahead
  // of the first GetWindow call, so a change after that answer is signalled.
  for (const char* rule : kSignalRules) dbus_bus_add_match(bus_.get(), rule, nullptr);
  // Changes made while there was no connection were not heard, so an older description cannot be
  // kept.
  stale_ = true;
  return true;
}

void GnomeShellTrackerPlatform::note_signal(DBusMessage* message, std::uint32_t window_id) {
  if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged")) {
    stale_ = true;
    return;
  }
  if (!is_window_changed(message)) return;
  dbus_uint64_t id = 0;
  DbusErrorHolder error;
  // Arguments that cannot be read count as a change, which costs one extra call rather than a
  // missed update. The comparison is 64 bits wide: id 4294967303 does not match window 7, though
  // its low 32 bits do.
  if (!dbus_message_get_args(message, error.get(), DBUS_TYPE_UINT64, &id, DBUS_TYPE_INVALID) ||
      id == window_id) {
    stale_ = true;
  }
}

bool GnomeShellTrackerPlatform::read_changes(std::uint32_t window_id) {
  if (!bus_ && !connect()) return false;
  if (!bus_has_news(bus_.get())) return true;
  if (!dbus_connection_read_write(bus_.get(), 0)) {
    bus_.reset();
    return false;
  }
  // Emptying the queue matters: a message left there would make bus_has_news true at every poll.
  // Each message is unreferenced at the end of its turn.
  while (DbusMessage message{dbus_connection_pop_message(bus_.get())}) {
    note_signal(message.get(), window_id);
  }
  return true;
}

std::optional<WindowDescription> GnomeShellTrackerPlatform::ask_window(std::uint32_t window_id) {
  DbusMessage call(dbus_message_new_method_call(kShellWindowsService, kShellWindowsPath,
                                                kShellWindowsInterface, "GetWindow"));
  // libdbus reads eight bytes through the pointer, so the 32-bit id is widened first.
  const dbus_uint64_t id = window_id;
  if (!call || !dbus_message_append_args(call.get(), DBUS_TYPE_UINT64, &id, DBUS_TYPE_INVALID)) {
    return std::nullopt;
  }
  DbusErrorHolder error;
  DbusMessage reply(dbus_connection_send_with_reply_and_block(
      bus_.get(), call.get(), kShellAnswerMilliseconds, error.get()));
  if (!reply) {
    // The extension gone: its return is signalled (NameOwnerChanged). Anything
    // else (a timeout) is asked again at the next poll.
    stale_ = !error.has_name(DBUS_ERROR_SERVICE_UNKNOWN) &&
             !error.has_name(DBUS_ERROR_NAME_HAS_NO_OWNER);
    return std::nullopt;
  }
  const std::optional<std::vector<ShellWindow>> windows = read_shell_windows(reply.get());
  // An empty array means no such window. stale_ stays false here, so that answer is kept until a
  // signal arrives.
  if (!windows || windows->empty()) return std::nullopt;
  return describe_shell_window(windows->front());
}

std::optional<WindowDescription> GnomeShellTrackerPlatform::describe_window(
    std::uint32_t window_id) {
  if (!read_changes(window_id)) {
    asked_id_.reset();
    return std::nullopt;
  }
  // The kept answer may itself be "not found". An empty asked_id_ equals no id and so forces a
  // call.
  if (!stale_ && asked_id_ == window_id) return description_;
  // Cleared before the call, because ask_window may set it again after a timeout.
  stale_ = false;
  description_ = ask_window(window_id);
  asked_id_ = window_id;
  return description_;
}

void GnomeShellTrackerPlatform::sleep_microseconds(std::uint32_t microseconds) {
  // Nanoseconds must stay below one billion, hence the split: 2500000 becomes 2 s and 500000000
  // ns.
  timespec remaining{static_cast<time_t>(microseconds / 1000000),
                     static_cast<long>(microseconds % 1000000) * 1000};
  // An interrupted nanosleep stores the time left in its second argument, so the loop sleeps just
  // the rest.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

void GnomeShellTrackerPlatform::set_output_line_buffered() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

void GnomeShellTrackerPlatform::write_output(std::string_view text) {
  // The length is passed because a string_view need not end in a null byte.
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void GnomeShellTrackerPlatform::write_error(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace paneprobe
