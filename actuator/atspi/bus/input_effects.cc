#include "atspi/bus/input_effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "atspi/bus/protocol.h"

namespace tapdeck::atspi {
namespace {

constexpr const char* kRegistryPath = "/org/a11y/atspi/registry";
constexpr const char* kRegistryInterface = "org.a11y.atspi.Registry";
constexpr const char* kObjectEventInterface = "org.a11y.atspi.Event.Object";
constexpr const char* kObjectEventRule = "type='signal',interface='org.a11y.atspi.Event.Object'";
// What a key changes that the focus report shows: the text or name of the
// focused element, or which element is focused.
constexpr std::array<const char*, 3> kEventKinds = {"object:text-changed",
                                                    "object:property-change:accessible-name",
                                                    "object:state-changed:focused"};
// How often the wait looks at the clock while nothing arrives.
constexpr int kPollMs = 5;

// RegisterEvent(event, properties wanted with it: none, for any application).
Message new_register_event_call(const char* kind) {
  Message message =
      new_method_call(kRegistryBusName, kRegistryPath, kRegistryInterface, "RegisterEvent");
  if (!message) return nullptr;
  DBusMessageIter args;
  DBusMessageIter properties;
  const char* any_application = "";
  dbus_message_iter_init_append(message.get(), &args);
  if (!dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &kind) ||
      !dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &properties) ||
      !dbus_message_iter_close_container(&args, &properties) ||
      !dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &any_application)) {
    return nullptr;
  }
  return message;
}

bool register_events(DBusConnection* bus, int timeout_ms) {
  std::vector<PendingReply> replies(kEventKinds.size());
  for (std::size_t i = 0; i < kEventKinds.size(); ++i) {
    Message request = new_register_event_call(kEventKinds[i]);
    if (!request || !replies[i].send(bus, request.get(), timeout_ms)) return false;
  }
  const double deadline = monotonic_ms() + timeout_ms;
  bool registered = true;
  for (PendingReply& reply : replies) {
    bool timed_out = false;
    registered = is_method_return(reply.wait(deadline, &timed_out)) && registered;
  }
  return registered;
}

}  // namespace

bool input_effects_settled(std::optional<double> last_event_ms, double now_ms, double deadline_ms) {
  if (now_ms >= deadline_ms) return true;
  return last_event_ms && now_ms - *last_event_ms >= kInputEffectsQuietMs;
}

std::unique_ptr<InputEffectsWatch> InputEffectsWatch::start(DBusConnection* bus,
                                                            std::string bus_name, int timeout_ms) {
  std::unique_ptr<InputEffectsWatch> watch(new InputEffectsWatch(bus, std::move(bus_name)));
  if (!dbus_connection_add_filter(bus, &InputEffectsWatch::on_message, watch.get(), nullptr)) {
    watch->bus_ = nullptr;  // nothing to remove
    return nullptr;
  }
  // Without a reply the rule may still be in place: the bus drops it with our connection.
  dbus_bus_add_match(bus, kObjectEventRule, nullptr);
  if (!register_events(bus, timeout_ms)) return nullptr;
  // Events of the application's earlier work (the registration itself) are not the key's.
  drain_incoming(bus);
  watch->last_event_ms_.reset();
  return watch;
}

InputEffectsWatch::InputEffectsWatch(DBusConnection* bus, std::string bus_name)
    : bus_(bus), bus_name_(std::move(bus_name)) {}

// The registrations end with our connection; the filter must end with this object.
InputEffectsWatch::~InputEffectsWatch() {
  if (bus_ == nullptr) return;
  dbus_connection_remove_filter(bus_, &InputEffectsWatch::on_message, this);
  dbus_bus_remove_match(bus_, kObjectEventRule, nullptr);
}

DBusHandlerResult InputEffectsWatch::on_message(DBusConnection*, DBusMessage* message, void* self) {
  auto* watch = static_cast<InputEffectsWatch*>(self);
  const char* sender = dbus_message_get_sender(message);
  if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_SIGNAL && sender != nullptr &&
      watch->bus_name_ == sender && dbus_message_has_interface(message, kObjectEventInterface)) {
    watch->last_event_ms_ = monotonic_ms();
  }
  return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

void InputEffectsWatch::wait(double deadline_ms) {
  drain_incoming(bus_);
  wait_until_quiet(deadline_ms);
}

// Any request to the application's tree is answered in its main loop; the root's role is the
// cheapest. A key already in the application's queue is handled by the time it answers.
void InputEffectsWatch::wait_for_turn(double deadline_ms) {
  Message request = new_method_call(bus_name_, kRootPath, kAccessibleInterface, "GetRole");
  PendingReply reply;
  const int timeout_ms = std::max(1, static_cast<int>(std::ceil(deadline_ms - monotonic_ms())));
  if (request && reply.send(bus_, request.get(), timeout_ms)) reply.wait_until(deadline_ms);
  drain_incoming(bus_);
  if (last_event_ms_) wait_until_quiet(deadline_ms);
}

void InputEffectsWatch::wait_until_quiet(double deadline_ms) {
  while (!input_effects_settled(last_event_ms_, monotonic_ms(), deadline_ms)) {
    const double left = std::min<double>(deadline_ms - monotonic_ms(), kPollMs);
    if (!dbus_connection_read_write(bus_, std::max(1, static_cast<int>(std::ceil(left))))) return;
    while (dbus_connection_dispatch(bus_) == DBUS_DISPATCH_DATA_REMAINS) {
    }
  }
}

}  // namespace tapdeck::atspi
