#include "atspi/tree/app.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "atspi/bus/accessibility_bus.h"
#include "atspi/bus/trace.h"
#include "atspi/tree/cache.h"

namespace tapdeck::atspi {
namespace {

// The bulk requests take a large application a while (the cache of 3000 GTK 3
// widgets about 0.25 s, of 4500 GTK 4 ones 0.4 s). They are sent only to an
// application that has just answered a plain request within the messaging
// timeout, so a frozen one never gets here; the longer wait replaces
// thousands of single requests.
constexpr int kCacheTimeoutMs = 1500;
// Requests sent ahead wait in the application's queue behind one another,
// and so does a request that is needed now: few in flight, or on a busy
// machine that one overruns the messaging timeout (256 extents requests
// ahead of it took a loaded GTK 3 application over 300 ms). A few replies
// per wake-up still save most of the switches between processes.
constexpr std::size_t kPrefetchWindow = 32;
// Sent-ahead requests may sit queued for a while; our own wait bounds them.
constexpr int kPrefetchTimeoutMs = 5000;
// How many messaging timeouts a wait for a reply sent ahead may last while
// the application keeps answering the requests before it.
constexpr int kMaxQueuedWaits = 4;

// TAPDECK_ATSPI_ONE_AT_A_TIME=1 sends nothing ahead: every request waits for
// its reply before the next goes out. The answers must come out the same
// either way (the end-to-end tests compare both); only the time differs.
bool sends_ahead() {
  static const bool one_at_a_time = [] {
    const char* setting = std::getenv("TAPDECK_ATSPI_ONE_AT_A_TIME");
    return setting != nullptr && *setting != '\0' && std::strcmp(setting, "0") != 0;
  }();
  return !one_at_a_time;
}

bool has_interface(const NodeData& node, const char* interface) {
  if (!node.interfaces) return false;
  return std::find(node.interfaces->begin(), node.interfaces->end(), interface) !=
         node.interfaces->end();
}

}  // namespace

AtspiApp::AtspiApp(DBusConnection* bus, std::string bus_name, std::uint32_t pid)
    : bus_(bus), bus_name_(std::move(bus_name)), pid_(pid) {}

NodeData& AtspiApp::node(const std::string& path) {
  std::unique_ptr<NodeData>& slot = nodes_[path];
  if (!slot) {
    slot = std::make_unique<NodeData>();
    slot->path = path;
  }
  return *slot;
}

NodeData& AtspiApp::root() {
  return node(kRootPath);
}

NodeData& AtspiApp::fresh(NodeData& data) {
  if (data.epoch == epoch_) return data;
  data.epoch = epoch_;
  data.name.reset();
  data.description.reset();
  data.cached_states.reset();
  // Lists of children are kept: asking again for the 3000 children of a big
  // container costs the application as much as the whole bulk cache. Only the
  // application's own list changes often, as windows open and close.
  if (data.path == kRootPath) data.children.reset();
  data.extents.reset();
  data.text.reset();
  data.placeholder.reset();
  data.extents_reply = PendingReply();
  data.text_reply = PendingReply();
  data.attributes_reply = PendingReply();
  data.name_reply = PendingReply();
  data.description_reply = PendingReply();
  data.states_reply = PendingReply();
  if (data.path == kRootPath) data.children_reply = PendingReply();
  return data;
}

std::string AtspiApp::path_in_app(const ObjectRef& object) const {
  if (object.is_null()) return "";
  // Over a direct connection GTK names itself by its bus name, as over the bus.
  if (!object.bus_name.empty() && object.bus_name != bus_name_) return "";
  return object.path;
}

// A request sent while Qt still lists a large container's children (a list asked ahead)
// waits behind that list: it gets as long.
Message AtspiApp::call(Message request) {
  std::erase_if(slow_lists_ahead_,
                [](const PendingReply* list) { return !list->in_flight() || list->completed(); });
  const int timeout_ms = slow_lists_ahead_.empty() ? timeout_ms_ : children_timeout_ms();
  return call_on(connection(), std::move(request), timeout_ms);
}

Message AtspiApp::call_bulk(Message request, int timeout_ms) {
  return call_on(connection(), std::move(request), timeout_ms);
}

int AtspiApp::wait_ms(int timeout_ms) const {
  const double left = std::ceil(deadline_ms_ - monotonic_ms());
  return left < timeout_ms ? static_cast<int>(std::max(0.0, left)) : timeout_ms;
}

// Only a request that had its whole timeout and overran it tells that the
// application stopped answering.
Message AtspiApp::call_on(DBusConnection* connection, Message request, int timeout_ms) {
  const int allowed = wait_ms(timeout_ms);
  if (!responsive_ || !request || allowed <= 0) return nullptr;
  bool timed_out = false;
  Message reply = atspi::call(connection, request.get(), allowed, &timed_out);
  if (timed_out && allowed == timeout_ms) responsive_ = false;
  return reply;
}

Message AtspiApp::wait(PendingReply& reply) {
  return wait(reply, timeout_ms_);
}

// A reply sent ahead comes late while the application answers the requests
// queued before it (on a busy machine 32 of them can take longer than the
// messaging timeout): the application stops answering only when nothing at
// all came back within the timeout, and the wait is bounded as a whole.
Message AtspiApp::wait(PendingReply& reply, int timeout_ms) {
  if (!responsive_ || !reply.in_flight()) return nullptr;
  const double limit = std::min(deadline_ms_, monotonic_ms() + kMaxQueuedWaits * timeout_ms);
  for (;;) {
    const std::size_t answered = answered_ahead();
    const double slice_end = std::min(limit, monotonic_ms() + timeout_ms);
    if (reply.wait_until(slice_end) || !reply.in_flight()) break;
    if (answered_ahead() == answered || monotonic_ms() >= limit) break;
  }
  bool timed_out = false;
  Message answer = reply.wait(monotonic_ms(), &timed_out);
  if (timed_out && monotonic_ms() < deadline_ms_) responsive_ = false;
  return answer;
}

std::size_t AtspiApp::answered_ahead() const {
  const auto answered = std::count_if(prefetch_sent_.begin(), prefetch_sent_.end(),
                                      [](const PendingReply* sent) { return sent->completed(); });
  return answered_and_dropped_ + static_cast<std::size_t>(answered);
}

// The toolkit question doubles as the test that the application answers at
// all, within the messaging timeout, before anything may wait longer.
bool AtspiApp::introduce() {
  read_toolkit();
  trace_mark("application introduced");
  if (introduced_) open_direct_connection();
  trace_mark("direct connection");
  return introduced_;
}

// The first such request makes at-spi2-atk create an accessible for every
// widget and open its Cache interface: 0.7-1.1 s for 3000 GTK 3 widgets,
// once in the application's life (later it answers at once). Without it the
// same work happens piecemeal inside hit tests and child lists, which then
// overrun the messaging timeout. The direct connection also halves the time
// of the bulk cache request.
void AtspiApp::open_direct_connection() {
  Message request =
      new_method_call(bus_name_, kRootPath, kApplicationInterface, "GetApplicationBusAddress");
  Message reply = call_on(bus_, std::move(request), bulk_timeout_ms());
  std::optional<std::string> address = read_string_reply(reply.get());
  // GTK 4 has no direct connection: its requests go through the bus daemon.
  if (!address || address->empty()) return;
  direct_ = open_connection(address->c_str(), false, timeout_ms_);
}

// at-spi2-atk answers Properties.Get but not GetAll for the application.
void AtspiApp::read_toolkit() {
  const ObjectRef root{bus_name_, kRootPath};
  Message name_reply = call(new_property_get(root, kApplicationInterface, "ToolkitName"));
  std::optional<std::string> toolkit = read_string_property(name_reply.get());
  if (!toolkit) return;
  introduced_ = true;
  std::transform(toolkit->begin(), toolkit->end(), toolkit->begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  qt_ = *toolkit == "qt";
  if (*toolkit != "gtk") return;
  Message version_reply = call(new_property_get(root, kApplicationInterface, "Version"));
  gtk4_ = read_string_property(version_reply.get()).value_or("").rfind("4.", 0) == 0;
}

int AtspiApp::bulk_timeout_ms() const {
  return std::max(timeout_ms_, kCacheTimeoutMs);
}

void AtspiApp::load_cache() {
  if (cache_tried_ || !responsive_) return;
  cache_tried_ = true;
  Message reply = call_bulk(new_method_call(bus_name_, kCachePath, kCacheInterface, "GetItems"),
                            bulk_timeout_ms());
  std::optional<std::vector<CacheItem>> items = read_cache_items(reply.get());
  if (!items) return;
  store_cache_items(*items);
  link_cached_children(*items);
  cache_loaded_ = true;
  if (trace_enabled()) trace_mark("bulk cache: " + std::to_string(items->size()) + " items");
}

void AtspiApp::store_cache_items(std::vector<CacheItem>& items) {
  for (CacheItem& item : items) {
    const std::string path = path_in_app(item.object);
    if (path.empty()) continue;
    NodeData& data = fresh(node(path));
    data.name = std::move(item.name);
    data.description = std::move(item.description);
    data.role = item.role;
    data.cached_states = item.states;
    data.interfaces = std::move(item.interfaces);
    data.parent = path_in_app(item.parent);
    if (has_state(item.states, ATSPI_STATE_FOCUSED)) focused_when_cached_.push_back(path);
    ++cached_objects_;
  }
}

void AtspiApp::link_cached_children(const std::vector<CacheItem>& items) {
  auto lists =
      complete_child_lists(items, [this](const ObjectRef& object) { return path_in_app(object); });
  for (auto& [path, children] : lists) fresh(node(path)).children = std::move(children);
}

void AtspiApp::prefetch(NodeData& node, Extents extents) {
  if (!responsive_ || !sends_ahead()) return;
  prefetch_queue_.push_back(Prefetch{&fresh(node), false, extents});
  pump();
}

void AtspiApp::prefetch_extents(NodeData& node) {
  if (!responsive_ || !sends_ahead()) return;
  prefetch_queue_.push_back(Prefetch{&fresh(node), true, Extents::along});
  pump();
}

// Replies come back about in the order the requests went out: those at the
// front that are answered (or given up) leave the window.
bool AtspiApp::window_full() {
  const auto done = [](const PendingReply* reply) {
    return !reply->in_flight() || reply->completed();
  };
  const auto drop_done = [this, &done] {
    while (!prefetch_sent_.empty() && done(prefetch_sent_.front())) {
      if (prefetch_sent_.front()->completed()) ++answered_and_dropped_;
      prefetch_sent_.pop_front();
    }
  };
  drop_done();
  if (prefetch_sent_.size() < kPrefetchWindow) return false;
  drain_incoming(connection());
  drop_done();
  return prefetch_sent_.size() >= kPrefetchWindow;
}

void AtspiApp::pump() {
  if (!responsive_ || prefetch_queue_.empty() || !sends_ahead()) return;
  bool sent = false;
  while (!prefetch_queue_.empty() && !window_full()) {
    const Prefetch next = prefetch_queue_.front();
    prefetch_queue_.pop_front();
    if (next.extents_only) {
      send_extents_request(*next.node);
    } else if (next.node->name || next.node->description) {
      send_prefetch(*next.node, next.extents);
    } else {
      send_uncached_prefetch(*next.node, next.extents);
    }
    sent = true;
  }
  if (sent) dbus_connection_flush(connection());
}

void AtspiApp::send_extents_request(NodeData& data) {
  if (!data.extents) send_ahead(data.extents_reply, new_extents_call(ref_of(data), kCoordScreen));
}

bool AtspiApp::send_ahead(PendingReply& reply, Message request) {
  if (!request || reply.in_flight()) return false;
  if (!reply.send(connection(), request.get(), kPrefetchTimeoutMs)) return false;
  prefetch_sent_.push_back(&reply);
  return true;
}

// Sends what the label and frame rules will ask of this element: its extents
// when it has a label or takes text (unless they are left for later), and the
// text and placeholder of a text field. Elements with neither cost nothing.
void AtspiApp::send_prefetch(NodeData& data, Extents extents) {
  const bool editable = has_interface(data, kEditableTextInterface);
  const bool labelled = (data.name && !data.name->empty()) ||
                        (data.description && !data.description->empty()) || editable;
  const ObjectRef ref = ref_of(data);
  if (extents == Extents::along && labelled && has_interface(data, kComponentInterface)) {
    send_extents_request(data);
  }
  if (!editable || data.role == ATSPI_ROLE_PASSWORD_TEXT) return;
  if (!data.text && has_interface(data, kTextInterface)) {
    send_ahead(data.text_reply, new_text_call(ref));
  }
  if (!data.placeholder)
    send_ahead(data.attributes_reply, new_accessible_call(ref, "GetAttributes"));
}

// An element that the bulk cache did not describe (Qt has none, GTK 4 one of
// a few elements) has every property asked by a request of its own: all that
// examining the element reads is sent at once, the extents too unless they are
// left for later (whether the element has a label is not known yet; Qt answers
// them from the widget's geometry, cheaply). The text and placeholder of text fields are asked when
// needed: few elements take text.
void AtspiApp::send_uncached_prefetch(NodeData& data, Extents extents) {
  const ObjectRef ref = ref_of(data);
  if (!data.name) send_ahead(data.name_reply, new_property_get(ref, kAccessibleInterface, "Name"));
  if (!data.description) {
    send_ahead(data.description_reply, new_property_get(ref, kAccessibleInterface, "Description"));
  }
  if (!data.cached_states) send_ahead(data.states_reply, new_accessible_call(ref, "GetState"));
  if (!data.interfaces) {
    send_ahead(data.interfaces_reply, new_accessible_call(ref, "GetInterfaces"));
  }
  if (!data.children && send_ahead(data.children_reply, new_accessible_call(ref, "GetChildren")) &&
      lists_children_slowly()) {
    slow_lists_ahead_.push_back(&data.children_reply);
  }
  if (extents == Extents::along) send_extents_request(data);
}

}  // namespace tapdeck::atspi
