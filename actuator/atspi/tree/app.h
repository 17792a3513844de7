#pragma once

// One AT-SPI application as tapdeck sees it during one run: its connection,
// what it has told us about its objects, and whether it still answers.
//
// Speed. An application answers one request at a time, and each costs it
// 50-100 us (GTK 3) to 300 us (GTK 4, through the bus daemon); a plain walk
// of a large window asks several questions per element. Here one bulk
// request (the Cache interface's GetItems) fetches name, role, states,
// interfaces and children of every object at once, and the few per-element
// requests left (the text of text fields and their placeholder; the extents,
// which the search asks once it has made its choice) are sent ahead, several
// in flight at a time, as soon as the search queues an element that will need
// them.
//
// A frozen application. Each request waits at most the messaging timeout;
// the first that times out marks the application unresponsive, and every
// later request to it fails at once, so one frozen application costs a run
// one timeout, not one per request.

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "atspi/bus/dbus.h"
#include "atspi/bus/protocol.h"

namespace tapdeck::atspi {

// What is known of one accessible object. Every field is filled on first use,
// from the bulk cache or by a request of its own.
struct NodeData {
  std::string path;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::uint32_t> role;
  std::optional<StateBits> cached_states;  // as the bulk cache saw them (may be stale)
  std::optional<std::vector<std::string>> interfaces;
  std::optional<std::string> parent;  // path; "" when the parent lies outside the application
  std::optional<std::vector<std::string>> children;  // paths
  std::optional<std::optional<Extents>> extents;     // as the application reports them
  std::optional<std::optional<std::string>> text;
  std::optional<std::optional<std::string>> placeholder;
  std::optional<std::optional<std::string>> labelled_by;  // path of the element that labels it
  unsigned epoch = 0;

  PendingReply extents_reply;
  PendingReply text_reply;
  PendingReply attributes_reply;
  // Sent ahead only for elements that the bulk cache did not describe.
  PendingReply name_reply;
  PendingReply description_reply;
  PendingReply states_reply;
  PendingReply interfaces_reply;
  PendingReply children_reply;
};

class AtspiApp {
 public:
  AtspiApp(DBusConnection* bus, std::string bus_name, std::uint32_t pid);
  AtspiApp(const AtspiApp&) = delete;
  AtspiApp& operator=(const AtspiApp&) = delete;

  const std::string& bus_name() const { return bus_name_; }
  std::uint32_t pid() const { return pid_; }
  bool responsive() const { return responsive_; }
  // Asks again after a timeout: an application building its tree right
  // after the accessibility switch came on answers late for a moment.
  void forgive_timeouts() { responsive_ = true; }
  void set_timeout_ms(int timeout_ms) { timeout_ms_ = timeout_ms; }
  int timeout_ms() const { return timeout_ms_; }
  // No request waits past this point of the monotonic clock (the search's deadline); one cut
  // short by it leaves the application responsive. Infinity: no such point.
  void set_deadline_ms(double deadline_ms) { deadline_ms_ = deadline_ms; }

  // Asks the application for its toolkit. False when it does not answer (or
  // is no application).
  bool introduce();
  // True when the application answered introduce(), or stopped answering
  // there (a frozen application still stands for its process).
  bool stands_for_process() const { return introduced_ || !responsive_; }
  // GTK 4 reports extents relative to the top-level window, not the screen,
  // marks what is on screen VISIBLE but never SHOWING, and names unnamed
  // widgets after their class.
  bool window_relative() const { return gtk4_; }
  // Extents relative to the top-level window: GTK 4, and every application
  // whose windows are native Wayland windows.
  bool extents_window_relative() const { return gtk4_ || native_window_; }
  void set_native_window() { native_window_ = true; }
  bool names_unnamed_by_class() const { return gtk4_; }
  bool shows_only_visible_state() const { return gtk4_; }
  // Qt builds a list of children in time quadratic in its length (1.1 s for
  // 3000 buttons) but finds the child at a point in one pass, and has no
  // bulk cache (its GetItems answers an empty list of another layout). No
  // other request lists them cheaper: each GetChildAtIndex rebuilds the whole
  // list (3000 of them cost as much as GetChildren), Qt 5.15 has no Collection
  // interface, and a Properties.GetAll of an element ends the application.
  bool lists_children_slowly() const { return qt_; }
  // Qt runs a button's keyboard shortcut as an animated click, a moment
  // after the key.
  bool acts_on_keys_later() const { return qt_; }
  // How long a request for a list of children may take.
  int children_timeout_ms() const { return qt_ ? bulk_timeout_ms() : timeout_ms_; }

  NodeData& node(const std::string& path);
  // What the application told us before the current epoch may be out of date
  // (a click changes labels, focus, layout): `fresh` forgets it, so that it
  // is asked again. Call it before reading any field of a node. Role,
  // interfaces and parent never change; child lists are kept too (but the
  // application's list of windows).
  NodeData& fresh(NodeData& node);
  unsigned epoch() const { return epoch_; }
  void begin_epoch() {
    ++epoch_;
    prefetch_queue_.clear();  // asked for the search, which is over
  }
  NodeData& root();
  ObjectRef ref_of(const NodeData& node) const { return ObjectRef{bus_name_, node.path}; }

  // Sends one request and waits for its reply, at most the messaging timeout
  // and never past the deadline. Null (at once, when the application has
  // stopped answering or the deadline has passed) on failure.
  Message call(Message request);
  // The same with a longer wait, for the requests that take a large
  // application longer than the messaging timeout.
  Message call_bulk(Message request, int timeout_ms);
  // Waits for a reply sent ahead (see prefetch), at most the messaging
  // timeout, or `timeout_ms` when given, and never past the deadline. Null on
  // failure.
  Message wait(PendingReply& reply);
  Message wait(PendingReply& reply, int timeout_ms);

  // Fetches the bulk cache once, over a direct connection where the
  // application offers one; later calls do nothing.
  void load_cache();
  bool cache_loaded() const { return cache_loaded_; }
  // Objects in the bulk cache, and those that had the focus when it was read.
  std::size_t cached_objects() const { return cached_objects_; }
  const std::vector<std::string>& focused_when_cached() const { return focused_when_cached_; }

  // Whether a prefetch asks for the extents along with the rest, or leaves
  // them to a later prefetch_extents (or to a read, when they are needed).
  enum class Extents { along, later };
  // Queues the requests that reading the labels and frame of `node` will
  // need, and sends queued requests while few are in flight.
  void prefetch(NodeData& node, Extents extents = Extents::along);
  // Queues a request for the extents of `node`, whatever its labels.
  void prefetch_extents(NodeData& node);
  // Forgets the queued requests not sent yet (those in flight are still answered).
  void drop_prefetches() { prefetch_queue_.clear(); }
  void pump();

  // A path from a reference the application returned: "" for the null
  // object and for objects of other applications.
  std::string path_in_app(const ObjectRef& object) const;

 private:
  void open_direct_connection();
  int bulk_timeout_ms() const;
  // `timeout_ms`, or what is left before the deadline when that is less (0 once it passed).
  int wait_ms(int timeout_ms) const;
  Message call_on(DBusConnection* connection, Message request, int timeout_ms);
  void read_toolkit();
  void store_cache_items(std::vector<CacheItem>& items);
  void link_cached_children(const std::vector<CacheItem>& items);
  void send_prefetch(NodeData& node, Extents extents);
  void send_uncached_prefetch(NodeData& node, Extents extents);
  void send_extents_request(NodeData& node);
  bool send_ahead(PendingReply& reply, Message request);
  bool window_full();
  std::size_t answered_ahead() const;

  DBusConnection* bus_;
  PrivateConnection direct_;
  std::string bus_name_;
  std::uint32_t pid_;
  int timeout_ms_ = 300;
  double deadline_ms_ = std::numeric_limits<double>::infinity();
  bool responsive_ = true;
  bool gtk4_ = false;
  bool qt_ = false;
  bool native_window_ = false;
  bool introduced_ = false;
  bool cache_loaded_ = false;
  bool cache_tried_ = false;
  std::size_t cached_objects_ = 0;
  std::vector<std::string> focused_when_cached_;
  std::unordered_map<std::string, std::unique_ptr<NodeData>> nodes_;
  unsigned epoch_ = 0;
  struct Prefetch {
    NodeData* node;
    bool extents_only;
    Extents extents;
  };
  std::deque<Prefetch> prefetch_queue_;
  std::deque<PendingReply*> prefetch_sent_;
  std::size_t answered_and_dropped_ = 0;  // sent-ahead replies that left the window
  // Lists of children sent ahead to an application that lists them slowly.
  std::vector<PendingReply*> slow_lists_ahead_;

  DBusConnection* connection() const { return direct_ ? direct_.get() : bus_; }
};

}  // namespace tapdeck::atspi
