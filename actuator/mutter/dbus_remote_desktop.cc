/*
 * Opens a mutter remote desktop session over D-Bus, records the wanted monitors in a screen cast
 * tied to it, and feeds it pointer, key and wheel events. Set-up calls pass through call(), which
 * blocks for the answer, while events pass through send(), which keeps a pending answer for
 * confirm() to read later. Both take their timeout from the deadline fixed at construction, and
 * both refuse to send once lost_ is set. Events need the session path that start_session() stores
 * and stop_session() clears, so outside a session they return false without sending.
 */
#include "mutter/dbus_remote_desktop.h"

#include <cstring>

#include "dbus/session_bus.h"
#include "mutter/display_config.h"

namespace tapdeck::mutter {
namespace {

using desktop::dbus::Connection;
using desktop::dbus::Error;
using desktop::dbus::Message;
using desktop::dbus::PendingCall;

// The three names without ".Session" serve both as bus names and as interfaces; the two session
// names are interfaces only, on objects whose paths mutter hands out.
constexpr const char* kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kRemoteDesktopSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* kScreenCast = "org.gnome.Mutter.ScreenCast";
constexpr const char* kScreenCastSession = "org.gnome.Mutter.ScreenCast.Session";
constexpr const char* kDisplayConfig = "org.gnome.Mutter.DisplayConfig";
// mutter answers on its main thread, within milliseconds when idle but
// after the frame it is drawing when busy (hundreds of milliseconds under
// software rendering on a loaded machine), and starting a session also
// starts its PipeWire streams: a run whose calls are not all answered
// within six seconds has a stuck mutter.
constexpr std::chrono::milliseconds kRunDeadline{6000};

// The object path (or string) that a reply carries first.
std::optional<std::string> first_path(DBusMessage* reply, int type = DBUS_TYPE_OBJECT_PATH) {
  const char* path = nullptr;
  // A first argument of another type makes the read fail, so it ends as nullopt just like a null
  // reply.
  if (reply == nullptr || !dbus_message_get_args(reply, nullptr, type, &path, DBUS_TYPE_INVALID)) {
    return std::nullopt;
  }
  // The characters belong to the reply, so they are copied before the caller frees it.
  return std::string(path);
}

// Appends an a{sv} holding at most one string entry.
void append_options(DBusMessage* call, const char* key, const char* text) {
  DBusMessageIter iter, dict, entry, variant;
  dbus_message_iter_init_append(call, &iter);
  dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "{sv}", &dict);
  // A null key still appends the dictionary, just empty, so the call keeps its a{sv} argument.
  if (key != nullptr) {
    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    // libdbus takes the address of the value, which for a string is the address of the char
    // pointer.
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant);
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &text);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&dict, &entry);
  }
  dbus_message_iter_close_container(&iter, &dict);
}

// The string in the variant of a Properties.Get reply.
std::optional<std::string> variant_string(DBusMessage* reply) {
  DBusMessageIter iter, variant;
  const char* text = nullptr;
  // The iterator cannot be set up on a reply without arguments, so that case is caught here too.
  if (reply == nullptr || !dbus_message_iter_init(reply, &iter) ||
      dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_VARIANT) {
    return std::nullopt;
  }
  dbus_message_iter_recurse(&iter, &variant);
  if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_STRING) return std::nullopt;
  dbus_message_iter_get_basic(&variant, &text);
  return std::string(text);
}

}  // namespace

std::unique_ptr<DbusRemoteDesktop> DbusRemoteDesktop::connect() {
  Connection connection = desktop::dbus::open_session_bus();
  if (!connection) return nullptr;
  // The constructor is private, which rules out std::make_unique. The run's deadline starts
  // counting here, not at the first call.
  return std::unique_ptr<DbusRemoteDesktop>(new DbusRemoteDesktop(std::move(connection)));
}

DbusRemoteDesktop::DbusRemoteDesktop(Connection connection)
    : connection_(std::move(connection)),
      deadline_(std::chrono::steady_clock::now() + kRunDeadline) {}

// Gives the timeout for the next call: 1500 ms after construction it returns 4500. The cast drops
// fractions, so less than one whole millisecond counts as none. Once lost_ is set the result is 0
// even with time to spare, and that is what stops call() and send() from sending more.
int DbusRemoteDesktop::milliseconds_left() {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline_ - std::chrono::steady_clock::now());
  if (left.count() <= 0) lost_ = true;
  return lost_ ? 0 : static_cast<int>(left.count());
}

// A call that misses the deadline is still queued in mutter, which handles
// it once it goes on: nothing may follow it but the session's Stop.
void DbusRemoteDesktop::note_answer(DBusMessage* reply, const char* error_name) {
  if (reply != nullptr && dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_ERROR) return;
  if (reply != nullptr) error_name = dbus_message_get_error_name(reply);
  // Other error names are refusals: mutter did answer, so the link stays usable and only that one
  // call failed.
  if (error_name == nullptr || std::strcmp(error_name, DBUS_ERROR_NO_REPLY) == 0 ||
      std::strcmp(error_name, DBUS_ERROR_TIMEOUT) == 0 ||
      std::strcmp(error_name, DBUS_ERROR_DISCONNECTED) == 0) {
    lost_ = true;
  }
}

Message DbusRemoteDesktop::call(DBusMessage* message) {
  if (message == nullptr) return nullptr;
  const int left = milliseconds_left();
  if (left == 0) return nullptr;
  Error error;
  Message reply(
      dbus_connection_send_with_reply_and_block(connection_.get(), message, left, error.get()));
  // libdbus turns an error answer into a null reply plus a filled error, so its name is all that
  // tells a refusal from silence.
  if (!reply) note_answer(nullptr, error.get()->name);
  return reply;
}

bool DbusRemoteDesktop::send(Message message) {
  if (session_path_.empty() || !message) return false;
  const int left = milliseconds_left();
  if (left == 0) return false;
  // The pending answer expires after the time left now, so events sent at different moments all
  // time out at the shared deadline.
  DBusPendingCall* pending = nullptr;
  // libdbus can report success and still leave pending null when the connection is closed, so both
  // results are checked.
  if (!dbus_connection_send_with_reply(connection_.get(), message.get(), &pending, left) ||
      pending == nullptr) {
    lost_ = true;
    return false;
  }
  // confirm() reads these from the front, so the sending order has to be kept.
  unconfirmed_.emplace_back(pending);
  // Without the flush the event could sit in libdbus's queue until the next blocking call.
  dbus_connection_flush(connection_.get());
  return true;
}

// mutter answers in order: the first event refused or unanswered ends the
// wait, and those after it count as not taken.
bool DbusRemoteDesktop::confirm() {
  std::vector<PendingCall> sent;
  // Emptying the member first means that an early return drops the rest, and no event is confirmed
  // twice.
  sent.swap(unconfirmed_);
  for (PendingCall& pending : sent) {
    dbus_pending_call_block(pending.get());
    Message reply(dbus_pending_call_steal_reply(pending.get()));
    note_answer(reply.get(), nullptr);
    if (!reply || dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_ERROR) return false;
  }
  // With nothing sent the loop is skipped, and the result says only whether the link still holds.
  // A loss noted earlier by call() or send() also makes it false.
  return !lost_;
}

DbusRemoteDesktop::~DbusRemoteDesktop() {
  // Runs before the members are destroyed, so the connection can still carry the Stop.
  stop_session();
}

std::optional<std::vector<LogicalMonitor>> DbusRemoteDesktop::read_monitors() {
  Message get_state(dbus_message_new_method_call(kDisplayConfig, "/org/gnome/Mutter/DisplayConfig",
                                                 kDisplayConfig, "GetCurrentState"));
  // Needs no open session. A null reply goes on to the parser, which turns it into nullopt.
  Message reply = call(get_state.get());
  return parse_current_state(reply.get());
}

std::optional<std::vector<std::string>> DbusRemoteDesktop::start_session(
    const std::vector<std::string>& connectors) {
  Message create(dbus_message_new_method_call(kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop",
                                              kRemoteDesktop, "CreateSession"));
  Message created = call(create.get());
  std::optional<std::string> session = first_path(created.get());
  if (!session) return std::nullopt;
  // Stored before the remaining steps, since they address the session by this path and
  // stop_session() needs it to undo a partial set-up.
  session_path_ = *session;
  std::optional<std::string> cast = screen_cast_session();
  std::vector<std::string> streams;
  // Streams come back in connector order, so streams[i] shows connectors[i]; the first failure
  // ends the loop.
  for (const std::string& connector : connectors) {
    std::optional<std::string> stream = cast ? record_monitor(*cast, connector) : std::nullopt;
    if (!stream) break;
    streams.push_back(*stream);
  }
  Message start = session_call("Start");
  // The sizes are compared first, so Start is sent only when each monitor is recorded. With two
  // connectors and the second refused, 1 differs from 2 and the session is stopped unstarted.
  if (streams.size() != connectors.size() || !call(start.get())) {
    stop_session();
    return std::nullopt;
  }
  return streams;
}

// The ScreenCast session that belongs to the remote desktop session.
std::optional<std::string> DbusRemoteDesktop::screen_cast_session() {
  // The temporary reply lives until the end of this statement, and variant_string() returns a copy
  // of its text.
  std::optional<std::string> id = variant_string(read_session_id().get());
  if (!id) return std::nullopt;
  Message create(dbus_message_new_method_call(kScreenCast, "/org/gnome/Mutter/ScreenCast",
                                              kScreenCast, "CreateSession"));
  append_options(create.get(), "remote-desktop-session-id", id->c_str());
  Message created = call(create.get());
  return first_path(created.get());
}

std::optional<std::string> DbusRemoteDesktop::record_monitor(const std::string& cast,
                                                             const std::string& connector) {
  Message record(
      dbus_message_new_method_call(kScreenCast, cast.c_str(), kScreenCastSession, "RecordMonitor"));
  const char* name = connector.c_str();
  dbus_message_append_args(record.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
  append_options(record.get(), nullptr, nullptr);
  Message recorded = call(record.get());
  return first_path(recorded.get());
}

// Only builds the message. The path must not be empty, as libdbus demands a valid object path.
Message DbusRemoteDesktop::session_call(const char* method) {
  return Message(dbus_message_new_method_call(kRemoteDesktop, session_path_.c_str(),
                                              kRemoteDesktopSession, method));
}

// Reading a property of the session goes through mutter's main thread, as
// the events do.
bool DbusRemoteDesktop::answering() {
  // Settles the events sent so far, then makes one round trip whose content is not looked at. A
  // refused event therefore gives false too, without asking mutter again.
  return !session_path_.empty() && confirm() && read_session_id() != nullptr;
}

Message DbusRemoteDesktop::read_session_id() {
  Message get(dbus_message_new_method_call(kRemoteDesktop, session_path_.c_str(),
                                           "org.freedesktop.DBus.Properties", "Get"));
  const char* interface = kRemoteDesktopSession;
  const char* property = "SessionId";
  dbus_message_append_args(get.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                           DBUS_TYPE_INVALID);
  return call(get.get());
}

bool DbusRemoteDesktop::move_pointer(const std::string& stream, double x, double y) {
  // Checked before the message is built, because session_call() needs a valid path; the same check
  // in send() would come too late. A true result means the event was sent, and confirm() tells
  // whether it was taken.
  if (session_path_.empty()) return false;
  Message call = session_call("NotifyPointerMotionAbsolute");
  const char* name = stream.c_str();
  dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_DOUBLE, &x,
                           DBUS_TYPE_DOUBLE, &y, DBUS_TYPE_INVALID);
  return send(std::move(call));
}

bool DbusRemoteDesktop::set_button(std::int32_t evdev_button, bool pressed) {
  if (session_path_.empty()) return false;
  Message call = session_call("NotifyPointerButton");
  // libdbus reads a boolean through a pointer to its own 32-bit type, so the address of a C++ bool
  // would not do.
  dbus_bool_t state = pressed ? TRUE : FALSE;
  dbus_message_append_args(call.get(), DBUS_TYPE_INT32, &evdev_button, DBUS_TYPE_BOOLEAN, &state,
                           DBUS_TYPE_INVALID);
  return send(std::move(call));
}

bool DbusRemoteDesktop::set_keysym(std::uint32_t keysym, bool pressed) {
  if (session_path_.empty()) return false;
  Message call = session_call("NotifyKeyboardKeysym");
  dbus_bool_t state = pressed ? TRUE : FALSE;
  dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &keysym, DBUS_TYPE_BOOLEAN, &state,
                           DBUS_TYPE_INVALID);
  return send(std::move(call));
}

bool DbusRemoteDesktop::set_keycode(std::uint32_t evdev_code, bool pressed) {
  if (session_path_.empty()) return false;
  Message call = session_call("NotifyKeyboardKeycode");
  dbus_bool_t state = pressed ? TRUE : FALSE;
  dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &evdev_code, DBUS_TYPE_BOOLEAN, &state,
                           DBUS_TYPE_INVALID);
  return send(std::move(call));
}

bool DbusRemoteDesktop::turn_wheel(std::int32_t steps) {
  if (session_path_.empty()) return false;
  Message call = session_call("NotifyPointerAxisDiscrete");
  // The axis number goes first, then the signed step count. All steps travel in one event, so
  // turn_wheel(3) leaves a single answer to confirm.
  std::uint32_t vertical = 0;
  dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &vertical, DBUS_TYPE_INT32, &steps,
                           DBUS_TYPE_INVALID);
  return send(std::move(call));
}

// Stopping the remote desktop session stops its ScreenCast session too,
// and mutter lets go of what the session held. A lost mutter gets the Stop
// behind what it has not handled yet, unanswered.
void DbusRemoteDesktop::stop_session() {
  // Makes a second stop harmless, such as the destructor's after a failed start_session().
  if (session_path_.empty()) return;
  Message stop = session_call("Stop");
  // call() sends nothing once the link is lost or the time is up, so here the Stop goes out
  // directly, with no answer asked for.
  if (lost_ || std::chrono::steady_clock::now() >= deadline_) {
    dbus_message_set_no_reply(stop.get(), TRUE);
    dbus_connection_send(connection_.get(), stop.get(), nullptr);
    dbus_connection_flush(connection_.get());
  } else {
    call(stop.get());
  }
  // Answers not yet read are dropped, so a later confirm() does not report on a closed session.
  // The deadline and lost_ stay as they are.
  unconfirmed_.clear();
  session_path_.clear();
}

}  // namespace tapdeck::mutter
