/*
 * Gets window geometry out of KWin by having it run a script and catching the D-Bus call that the
 * script makes back. The script text is built around this connection's unique name and a random
 * object path, written to a temporary file, loaded under a plugin name holding the process id,
 * run, and unloaded. One connection carries all of it, because the script addresses its report to
 * that connection. The deadline is fixed once at the start and shared by loading and running, so a
 * slow load leaves less time for the run.
 */
#include "windows/kwin/kwin_surface_script.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "dbus/session_bus.h"

namespace desktop {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kKwin = "org.kde.KWin";
constexpr const char* kScriptingPath = "/Scripting";
constexpr const char* kScriptingInterface = "org.kde.kwin.Scripting";
constexpr const char* kScriptInterface = "org.kde.kwin.Script";
// script_text writes this interface and member into the script and is_report matches incoming
// calls against them, so both sides depend on the same two constants.
constexpr const char* kReportInterface = "desktop.KwinSurfaces";
constexpr const char* kReportMember = "report";

// Rounded: KWin keeps fractional geometry for scaled outputs.
constexpr const char* kScriptBody = R"(
var windows = workspace.clientList(), lines = [];
function rect(g) {
  return [Math.round(g.x), Math.round(g.y), Math.round(g.width), Math.round(g.height)].join(" ");
}
for (var i = 0; i < windows.length; i++) {
  var w = windows[i];
  lines.push(w.internalId.toString() + " " + rect(w.frameGeometry) + " " + rect(w.bufferGeometry));
}
)";

// The script's file, removed when the run is over (KWin reads it before it
// answers `run`).
class ScriptFile {
 public:
  explicit ScriptFile(std::string path) : path_(std::move(path)) {}
  ~ScriptFile() { unlink(path_.c_str()); }
  // Not copyable: each ScriptFile unlinks its path when destroyed, so a copy would remove the file
  // while another object still names it.
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// mkstemp replaces the six X's in place with a unique name and creates the file for this user
// only. Null means the file could not be created or took fewer bytes than the text. In the second
// case the ScriptFile already owns the path, so the partial file is removed on return.
std::unique_ptr<ScriptFile> write_script(const std::string& text) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string path =
      std::string(runtime && runtime[0] ? runtime : "/tmp") + "/kwin-surfaces-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return nullptr;
  auto file = std::make_unique<ScriptFile>(path);
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written ? std::move(file) : nullptr;
}

// The arguments go into JavaScript string literals unescaped, which works because a unique bus
// name such as :1.42 and the generated path hold no quotes or backslashes. The doubled backslash
// leaves \n for the script to interpret; a real line break would end its literal early.
std::string script_text(const char* bus_name, const std::string& report_path) {
  return std::string(kScriptBody) + "callDBus(\"" + bus_name + "\", \"" + report_path + "\", \"" +
         kReportInterface + "\", \"" + kReportMember + "\", lines.join(\"\\n\"));\n";
}

// Two 32-bit draws give 16 hex digits and so a fresh object path for each run. is_report compares
// against it, so a late report from an earlier run is not taken for this one. The 24 fixed
// characters plus 16 digits fit the buffer of 64.
std::string unguessable_path() {
  std::random_device random;
  char path[64];
  std::snprintf(path, sizeof path, "/desktop/kwin_surfaces/r%08x%08x", random(), random());
  return path;
}

// One string argument, or two when `second` is not null: loadScript takes the file and the plugin
// name, unloadScript the plugin name alone. Null when the message cannot be built.
dbus::Message scripting_call(const char* member, const std::string& first,
                             const std::string* second) {
  dbus::Message call(
      dbus_message_new_method_call(kKwin, kScriptingPath, kScriptingInterface, member));
  const char* a = first.c_str();
  const char* b = second ? second->c_str() : nullptr;
  if (!call || !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &a, DBUS_TYPE_INVALID) ||
      (b && !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &b, DBUS_TYPE_INVALID))) {
    return nullptr;
  }
  return call;
}

// Clamped at 0 because libdbus reads a timeout of -1 as its default or as no limit, not as
// expired.
int milliseconds_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

// The script's id, or -1. A plugin of this name left loaded by an earlier
// run of this process id that was killed is unloaded first.
std::int32_t load_script(DBusConnection* bus, const std::string& file, const std::string& plugin,
                         Clock::time_point deadline) {
  // Only a negative id leads to the unload and a second attempt; a missing reply, or one without
  // an int32, gives up at once. With answers -1 and then 3, the old plugin is unloaded and 3 is
  // returned; with -1 twice the result is -1.
  for (int attempt = 0; attempt < 2; ++attempt) {
    dbus::Message call = scripting_call("loadScript", file, &plugin);
    dbus::Message reply = dbus::call_with_timeout(bus, call.get(), milliseconds_left(deadline));
    dbus_int32_t id = -1;
    if (!reply ||
        !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_INT32, &id, DBUS_TYPE_INVALID)) {
      return -1;
    }
    if (id >= 0) return id;
    dbus::Message unload = scripting_call("unloadScript", plugin, nullptr);
    dbus::call_with_timeout(bus, unload.get(), milliseconds_left(deadline));
  }
  return -1;
}

bool is_report(DBusMessage* message, const std::string& report_path) {
  return dbus_message_is_method_call(message, kReportInterface, kReportMember) &&
         dbus_message_has_path(message, report_path.c_str());
}

// Keeps the report and answers it (KWin does not wait for the answer).
void take_report(DBusConnection* bus, DBusMessage* call, std::optional<std::string>* report) {
  const char* text = nullptr;
  // The text belongs to the message, so it is copied out here. A call without a string leaves the
  // report as it was, but is still answered.
  if (dbus_message_get_args(call, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID)) {
    *report = text;
  }
  if (dbus::Message reply{dbus_message_new_method_return(call)}) {
    dbus_connection_send(bus, reply.get(), nullptr);
  }
}

// `ran` means that KWin answered, even with an error other than the two checked for below.
// `no_such_object` tells the caller to try the other path. `none` covers a failed send, a closed
// connection and a passed deadline.
enum class RunAnswer { ran, no_such_object, none };

// Sends `run` to the script at `path` and reads what arrives until KWin
// answers it, the report among it.
RunAnswer run_script(DBusConnection* bus, const std::string& path, const std::string& report_path,
                     Clock::time_point deadline, std::optional<std::string>* report) {
  dbus::Message call(dbus_message_new_method_call(kKwin, path.c_str(), kScriptInterface, "run"));
  dbus_uint32_t serial = 0;
  if (!call || !dbus_connection_send(bus, call.get(), &serial)) return RunAnswer::none;
  for (;;) {
    // The queue is emptied before each wait: dbus_connection_read_write waits on the socket, not
    // on the queue, so a message already queued could otherwise sit there until the deadline. The
    // report and the reply to `run` share this queue, which is why the loop sorts them itself.
    while (dbus::Message message{dbus_connection_pop_message(bus)}) {
      if (is_report(message.get(), report_path)) {
        take_report(bus, message.get(), report);
      } else if (dbus_message_get_reply_serial(message.get()) == serial) {
        const bool missing = dbus_message_is_error(message.get(), DBUS_ERROR_UNKNOWN_OBJECT) ||
                             dbus_message_is_error(message.get(), DBUS_ERROR_UNKNOWN_METHOD);
        return missing ? RunAnswer::no_such_object : RunAnswer::ran;
      }
    }
    // The wait also writes out the `run` call queued above, and returns false once the connection
    // is closed.
    const int left = milliseconds_left(deadline);
    if (left <= 0 || !dbus_connection_read_write(bus, left)) return RunAnswer::none;
  }
}

// KWin 5.27 puts a loaded script at /<id>, later versions at /Scripting/Script<id>.
std::optional<std::string> run_loaded_script(DBusConnection* bus, std::int32_t id,
                                             const std::string& report_path,
                                             Clock::time_point deadline) {
  std::optional<std::string> report;
  // For id 3 the paths are /3 and then /Scripting/Script3. Only no_such_object moves on to the
  // second, so a script that ran is not run again. A report that arrived is returned even if the
  // answer to `run` did not.
  for (const char* prefix : {"/", "/Scripting/Script"}) {
    const std::string path = prefix + std::to_string(id);
    if (run_script(bus, path, report_path, deadline, &report) != RunAnswer::no_such_object) {
      break;
    }
  }
  return report;
}

}  // namespace

std::optional<std::string> read_kwin_surface_report(int timeout_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  dbus::Connection bus = dbus::open_session_bus();
  if (!bus) return std::nullopt;
  const std::string report_path = unguessable_path();
  std::unique_ptr<ScriptFile> file =
      write_script(script_text(dbus_bus_get_unique_name(bus.get()), report_path));
  if (!file) return std::nullopt;
  // The process id keeps two programs that do this at the same time from unloading each other's
  // script.
  const std::string plugin = "desktop-surfaces-" + std::to_string(getpid());
  const std::int32_t id = load_script(bus.get(), file->path(), plugin, deadline);
  if (id < 0) return std::nullopt;
  std::optional<std::string> report = run_loaded_script(bus.get(), id, report_path, deadline);
  // Nobody waits for this answer: the script has done its work.
  if (dbus::Message unload = scripting_call("unloadScript", plugin, nullptr)) {
    dbus_connection_send(bus.get(), unload.get(), nullptr);
    // Sending only queues the message, and the connection goes out of scope on return, so the
    // unload has to be written out now.
    dbus_connection_flush(bus.get());
  }
  return report;
}

}  // namespace desktop
