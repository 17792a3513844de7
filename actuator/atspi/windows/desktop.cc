#include "atspi/windows/desktop.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "atspi/bus/accessibility_bus.h"
#include "atspi/bus/protocol.h"
#include "atspi/tree/node.h"

namespace tapdeck::atspi {
namespace {

constexpr const char* kBusDaemon = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
// Objects nest a few dozen levels at most; the bound only guards against a
// parent chain that loops.
constexpr int kMaxAncestors = 256;
// After the accessibility switch was turned on, how long applications that
// were already running get to join the bus and fill their windows (Firefox:
// joins after 0.2-0.7 s on a quiet machine, 2.6-3.1 s at a load of 16 on two
// cores, its document 0.2-1.7 s later; GTK and Qt 5 are there before; a
// running Chromium never joins), and how often we look. Spent only in the
// run that turned the switch on, and only on a window still missing.
constexpr double kPublishWaitMs = 5000;
constexpr int kPublishPollMs = 50;

std::vector<std::string> unique_names(DBusConnection* bus, int timeout_ms) {
  Message request = new_method_call(kBusDaemon, kBusPath, kBusDaemon, "ListNames");
  bool timed_out = false;
  Message reply = request ? call(bus, request.get(), timeout_ms, &timed_out) : nullptr;
  std::vector<std::string> names =
      read_string_array_reply(reply.get()).value_or(std::vector<std::string>());
  std::erase_if(names, [](const std::string& name) { return !name.starts_with(':'); });
  return names;
}

Message new_pid_request(const std::string& name) {
  const char* text = name.c_str();
  return new_method_call_with(kBusDaemon, kBusPath, kBusDaemon, "GetConnectionUnixProcessID",
                              DBUS_TYPE_STRING, &text);
}

}  // namespace

std::unique_ptr<AtspiDesktop> AtspiDesktop::connect(std::unique_ptr<DesktopWindows> windows,
                                                    int timeout_ms) {
  AccessibilityBus bus = open_accessibility_bus(windows.get(), timeout_ms);
  if (!bus.connection) return nullptr;
  std::unique_ptr<AtspiDesktop> desktop(
      new AtspiDesktop(std::move(windows), std::move(bus.connection), timeout_ms));
  if (bus.switched_on) desktop->publish_deadline_ms_ = monotonic_ms() + kPublishWaitMs;
  return desktop;
}

AtspiDesktop::AtspiDesktop(std::unique_ptr<DesktopWindows> windows, PrivateConnection bus,
                           int timeout_ms)
    : windows_(std::move(windows)), bus_(std::move(bus)), timeout_ms_(timeout_ms) {}

void AtspiDesktop::set_timeout_ms(int timeout_ms) {
  timeout_ms_ = timeout_ms;
  for (auto& [name, app] : apps_) app->set_timeout_ms(timeout_ms);
}

void AtspiDesktop::drop_prefetches() {
  for (auto& [name, app] : apps_) app->drop_prefetches();
}

void AtspiDesktop::set_request_deadline(double deadline_ms) {
  request_deadline_ms_ = std::max(deadline_ms, publish_deadline_ms_);
  for (auto& [name, app] : apps_) app->set_deadline_ms(request_deadline_ms_);
}

// Which process owns which connection of the accessibility bus, asked once
// per run of the bus daemon (never of the applications, so a frozen one
// costs nothing here).
std::multimap<std::uint32_t, std::string>& AtspiDesktop::names_by_pid() {
  if (names_by_pid_) return *names_by_pid_;
  names_by_pid_.emplace();
  const std::vector<std::string> names = unique_names(bus_.get(), timeout_ms_);
  std::vector<PendingReply> replies(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (Message request = new_pid_request(names[i])) {
      replies[i].send(bus_.get(), request.get(), timeout_ms_);
    }
  }
  const double deadline = monotonic_ms() + timeout_ms_;
  for (std::size_t i = 0; i < names.size(); ++i) {
    bool timed_out = false;
    Message reply = replies[i].wait(deadline, &timed_out);
    if (std::optional<std::uint32_t> pid = read_uint32_reply(reply.get())) {
      names_by_pid_->emplace(*pid, names[i]);
    }
  }
  return *names_by_pid_;
}

AtspiApp* AtspiDesktop::app_for_pid(std::uint32_t pid) {
  for (;;) {
    if (AtspiApp* app = known_app_for_pid(pid)) return app;
    if (!wait_for_new_applications()) return nullptr;
  }
}

// Right after the switch was turned on, an application may not have joined
// yet, or not shown its windows: look again a little later, until the
// bounded moment is over.
bool AtspiDesktop::wait_for_new_applications() {
  const double left = publish_deadline_ms_ - monotonic_ms();
  if (left <= 0) return false;
  usleep(static_cast<useconds_t>(std::min<double>(left, kPublishPollMs) * 1000));
  names_by_pid_.reset();
  return true;
}

AtspiApp* AtspiDesktop::known_app_for_pid(std::uint32_t pid) {
  for (auto& [name, app] : apps_) {
    if (app->pid() == pid && app->stands_for_process()) return app.get();
  }
  auto [first, last] = names_by_pid().equal_range(pid);
  for (auto it = first; it != last; ++it) {
    if (apps_.count(it->second) != 0) continue;  // asked before: not an application
    auto app = std::make_unique<AtspiApp>(bus_.get(), it->second, pid);
    app->set_timeout_ms(timeout_ms_);
    app->set_deadline_ms(request_deadline_ms_);
    app->introduce();
    AtspiApp* kept = app.get();
    apps_[it->second] = std::move(app);
    // A frozen application is kept too, so that nothing asks it again.
    if (kept->stands_for_process()) return kept;
  }
  return nullptr;
}

// The application of a window, told whether its extents are window-relative.
AtspiApp* AtspiDesktop::app_for_client(const ClientWindow& client) {
  if (client.pid == 0) return nullptr;
  AtspiApp* app = app_for_pid(client.pid);
  if (app != nullptr && client.window_relative) app->set_native_window();
  return app;
}

std::optional<std::string> AtspiDesktop::top_level_of(AtspiApp& app, NodeData& node) {
  NodeData* current = &node;
  for (int step = 0; step < kMaxAncestors && current->path != kRootPath; ++step) {
    std::optional<std::string> parent = read_parent(app, *current);
    if (!parent || parent->empty()) return std::nullopt;
    if (*parent == kRootPath) return current->path;
    current = &app.node(*parent);
  }
  return std::nullopt;
}

// The X window of one of the process's windows: the one the window fits best
// by geometry, titled alike among equally good fits, else the one titled
// alike, else the process's only one.
std::optional<WindowMapping> AtspiDesktop::window_mapping(AtspiApp& app,
                                                          const std::string& window_path) {
  const auto key = std::make_pair(&app, window_path);
  if (auto known = mappings_.find(key); known != mappings_.end()) return known->second;
  if (!windows_) return std::nullopt;
  NodeData& window = app.node(window_path);
  const std::vector<ClientWindow> clients = windows_->clients_of(app.pid());
  const std::optional<std::string> title = read_name(app, window);
  const std::optional<Extents> extents = read_extents(app, window);
  const ClientWindow* titled = clients.size() == 1 ? &clients.front() : nullptr;
  BestFit<const ClientWindow> fits;
  for (const ClientWindow& client : clients) {
    const bool same_title = title && client.title == *title;
    if (same_title) titled = &client;
    fits.offer(
        &client,
        extents ? fit_distance(*extents, client, app.extents_window_relative()) : std::nullopt,
        same_title);
  }
  const ClientWindow* chosen = fits.best() != nullptr ? fits.best() : titled;
  if (chosen != nullptr) return mapping_for_client(app, window, *chosen);
  // Not shown in a window of its own (a menu, a popup): screen coordinates
  // stay as they are; window-relative ones cannot be placed. Remembered, so
  // that X is asked once per window.
  if (app.extents_window_relative()) return mappings_[key] = std::nullopt;
  return mappings_[key] = WindowMapping{};
}

WindowMapping AtspiDesktop::mapping_for_client(AtspiApp& app, NodeData& window,
                                               const ClientWindow& client) {
  const auto key = std::make_pair(&app, window.path);
  shown_in_[key] = client.window;
  if (auto known = mappings_.find(key); known != mappings_.end() && known->second) {
    return *known->second;
  }
  const std::optional<Extents> frame = read_extents(app, window);
  WindowMapping mapping;
  if (frame) {
    std::optional<FrameExtents> published = windows_->gtk_frame_extents(client.window);
    if (!published && app.extents_window_relative() && draws_own_shadow(*frame, client)) {
      published = own_shadow_margins(app, window, *frame, client);
    }
    mapping = map_window(*frame, client, published, app.extents_window_relative());
  } else if (app.extents_window_relative()) {
    mapping = WindowMapping{static_cast<double>(client.root_x), static_cast<double>(client.root_y)};
  }
  mappings_[key] = mapping;
  return mapping;
}

// The shadow that a window drawn by its toolkit shows around itself, from
// where its children start; nothing when none of them can be read.
std::optional<FrameExtents> AtspiDesktop::own_shadow_margins(AtspiApp& app, NodeData& window,
                                                             const Extents& frame,
                                                             const ClientWindow& client) {
  const std::vector<std::string>* children = read_children(app, window);
  if (children == nullptr) return std::nullopt;
  std::optional<Extents> content;
  for (const std::string& path : *children) {
    const std::optional<Extents> child = read_extents(app, app.node(path));
    if (!child || child->width <= 0 || child->height <= 0 || child->x < 0 || child->y < 0) {
      continue;
    }
    if (!content) content = child;
    content->x = std::min(content->x, child->x);
    content->y = std::min(content->y, child->y);
  }
  if (!content) return std::nullopt;
  return shadow_margins(frame, client, content->x, content->y);
}

// An element outside any window (the application itself) keeps screen
// coordinates as they are.
std::optional<WindowMapping> AtspiDesktop::mapping_of(AtspiApp& app, NodeData& node) {
  const std::optional<std::string> window = top_level_of(app, node);
  if (window) return window_mapping(app, *window);
  if (app.extents_window_relative()) return std::nullopt;
  return WindowMapping{};
}

}  // namespace tapdeck::atspi
