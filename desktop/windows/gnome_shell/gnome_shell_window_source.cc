#include "windows/gnome_shell/gnome_shell_window_source.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <string>

#include "dbus/session_bus.h"
#include "windows/gnome_shell/shell_windows.h"

namespace desktop {
namespace {

// The extension answers in a few milliseconds; a shell that takes longer is
// busy or gone (as long as paneprobe waits for an X server).
constexpr int kShellAnswerMilliseconds = 1000;

constexpr char kNoExtensionMessage[] =
    "GNOME Shell does not run the desktop-hands extension; enable it with "
    "`gnome-extensions enable desktop-hands@desktop-hands` (log out and in first if it was "
    "just installed)";

// The extension's window changes, and its name changing hands.
constexpr const char* kSignalRules[] = {
    "type='signal',interface='org.desktophands.Windows',member='WindowChanged'",
    "type='signal',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='org.desktophands.Windows'",
};

// Whether anything waits to be read: a poll of the socket, cheaper than
// libdbus's own read, which most polls do not need. Messages already queued
// (signals that came during a call) count too.
bool bus_has_news(DBusConnection* bus) {
  if (dbus_connection_get_dispatch_status(bus) == DBUS_DISPATCH_DATA_REMAINS) return true;
  int fd = -1;
  if (!dbus_connection_get_unix_fd(bus, &fd)) return true;
  pollfd watched{fd, POLLIN, 0};
  return ::poll(&watched, 1, 0) != 0;
}

dbus::Message new_call(const char* method) {
  return dbus::Message(dbus_message_new_method_call(kShellWindowsService, kShellWindowsPath,
                                                    kShellWindowsInterface, method));
}

// The cheapest question tells whether the extension answers at all. A shell
// too busy to answer in time is no refusal: the next question may get through.
ShellAccess probe_access(DBusConnection* bus) {
  if (!dbus::bus_has_name(bus, kShellWindowsService)) return ShellAccess::no_extension;
  dbus::Message call = new_call("GetFocusedWindow");
  dbus::Error error;
  if (!call || dbus::call_with_timeout(bus, call.get(), kShellAnswerMilliseconds, &error)) {
    return ShellAccess::answered;
  }
  if (error.has_name(DBUS_ERROR_ACCESS_DENIED)) return ShellAccess::refused;
  if (error.has_name(DBUS_ERROR_SERVICE_UNKNOWN) || error.has_name(DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    return ShellAccess::no_extension;
  }
  return ShellAccess::answered;
}

std::string this_program() {
  std::array<char, 4096> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : "?";
}

// The shell's connection to the bus (its unique name, never given twice on
// one bus) with the window's process and mutter's stable sequence, which the
// shell never gives twice while it runs: a restarted shell counts from 1
// again, from another connection.
WindowFacts facts_from(const ShellWindow& window, DBusMessage* reply) {
  WindowFacts facts = shell_window_facts(window);
  const char* shell = dbus_message_get_sender(reply);
  facts.identity = std::string(shell ? shell : "") + "/" + std::to_string(window.pid) + "/" +
                   std::to_string(window.id);
  return facts;
}

}  // namespace

std::string shell_refusal_message() {
  return "GNOME Shell's desktop-hands extension does not answer this program (" + this_program() +
         "): it answers only the tapdeck and paneprobe installed with it and the programs "
         "named in DESKTOP_HANDS_CALLERS in GNOME Shell's environment";
}

std::unique_ptr<GnomeShellWindowSource> GnomeShellWindowSource::open(ShellAccess* access) {
  auto source = std::make_unique<GnomeShellWindowSource>();
  const ShellAccess found =
      source->connect() ? probe_access(source->bus_.get()) : ShellAccess::no_extension;
  if (access != nullptr) *access = found;
  if (found != ShellAccess::answered) return nullptr;
  return source;
}

std::string GnomeShellWindowSource::start_error() {
  dbus::Connection bus = dbus::open_session_bus();
  switch (bus ? probe_access(bus.get()) : ShellAccess::no_extension) {
    case ShellAccess::answered:
      return {};
    case ShellAccess::refused:
      return shell_refusal_message();
    case ShellAccess::no_extension:
      break;
  }
  return kNoExtensionMessage;
}

bool GnomeShellWindowSource::connect() {
  bus_ = dbus::open_session_bus();
  watching_ = false;
  stale_ = true;
  return bus_ != nullptr;
}

void GnomeShellWindowSource::watch() {
  if (watching_) return;
  // Without an error to fill, libdbus sends the rules and waits for no answer.
  for (const char* rule : kSignalRules) dbus_bus_add_match(bus_.get(), rule, nullptr);
  watching_ = true;
}

std::vector<WindowFacts> GnomeShellWindowSource::windows() {
  if (!bus_ && !connect()) return {};
  dbus::Message call = new_call("GetWindows");
  dbus::Message reply = dbus::call_with_timeout(bus_.get(), call.get(), kShellAnswerMilliseconds);
  std::optional<std::vector<ShellWindow>> read = read_shell_windows(reply.get());
  std::vector<WindowFacts> windows;
  if (read) {
    for (const ShellWindow& window : *read) windows.push_back(facts_from(window, reply.get()));
  }
  return windows;
}

std::optional<WindowFacts> GnomeShellWindowSource::window_at(std::int32_t x, std::int32_t y) {
  return shell_window_at(windows(), x, y);
}

void GnomeShellWindowSource::note_signal(DBusMessage* message, std::uint32_t id) {
  if (dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
    stale_ = true;
    return;
  }
  if (!dbus_message_is_signal(message, kShellWindowsInterface, "WindowChanged")) return;
  dbus_uint64_t changed = 0;
  dbus::Error error;
  if (!dbus_message_get_args(message, error.get(), DBUS_TYPE_UINT64, &changed, DBUS_TYPE_INVALID) ||
      changed == id) {
    stale_ = true;
  }
}

bool GnomeShellWindowSource::read_changes(std::uint32_t id) {
  if (!bus_ && !connect()) return false;
  watch();
  if (!bus_has_news(bus_.get())) return true;
  if (!dbus_connection_read_write(bus_.get(), 0)) {
    bus_.reset();
    return false;
  }
  while (dbus::Message message{dbus_connection_pop_message(bus_.get())}) {
    note_signal(message.get(), id);
  }
  return true;
}

void GnomeShellWindowSource::ask_window(std::uint32_t id) {
  dbus::Message call = new_call("GetWindow");
  const dbus_uint64_t wanted = id;
  if (!call ||
      !dbus_message_append_args(call.get(), DBUS_TYPE_UINT64, &wanted, DBUS_TYPE_INVALID)) {
    kept_.reset();
    return;
  }
  dbus::Error error;
  dbus::Message reply =
      dbus::call_with_timeout(bus_.get(), call.get(), kShellAnswerMilliseconds, &error);
  if (!reply) {
    // A shell that does not answer (stopped) has not lost the window: it
    // stays as it was until the shell answers. The extension gone or refusing
    // is signalled on its return (NameOwnerChanged); anything else is asked
    // again at the next poll.
    const bool unanswered =
        error.has_name(DBUS_ERROR_NO_REPLY) || error.has_name(DBUS_ERROR_TIMEOUT);
    stale_ = !error.has_name(DBUS_ERROR_SERVICE_UNKNOWN) &&
             !error.has_name(DBUS_ERROR_NAME_HAS_NO_OWNER) &&
             !error.has_name(DBUS_ERROR_ACCESS_DENIED);
    if (!unanswered) kept_.reset();
    return;
  }
  const std::optional<std::vector<ShellWindow>> windows = read_shell_windows(reply.get());
  kept_.reset();
  if (windows && !windows->empty()) kept_ = facts_from(windows->front(), reply.get());
}

std::optional<WindowFacts> GnomeShellWindowSource::window(std::uint32_t id) {
  if (!read_changes(id)) {
    asked_id_.reset();
    return std::nullopt;
  }
  if (!stale_ && asked_id_ == id) return kept_;
  stale_ = false;
  if (asked_id_ != id) kept_.reset();
  asked_id_ = id;
  ask_window(id);
  return kept_;
}

}  // namespace desktop
