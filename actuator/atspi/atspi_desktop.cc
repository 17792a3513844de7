#include "atspi/atspi_desktop.h"

#include <vector>

#include "atspi/atspi_bus.h"
#include "atspi/atspi_node.h"
#include "atspi/atspi_protocol.h"

namespace tapdeck::atspi {
namespace {

constexpr const char* kBusDaemon = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
// Objects nest a few dozen levels at most; the bound only guards against a
// parent chain that loops.
constexpr int kMaxAncestors = 256;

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

std::unique_ptr<AtspiDesktop> AtspiDesktop::connect(std::unique_ptr<X11Windows> x11,
                                                    int timeout_ms) {
  PrivateConnection bus = open_accessibility_bus(x11.get(), timeout_ms);
  if (!bus) return nullptr;
  return std::unique_ptr<AtspiDesktop>(
      new AtspiDesktop(std::move(x11), std::move(bus), timeout_ms));
}

AtspiDesktop::AtspiDesktop(std::unique_ptr<X11Windows> x11, PrivateConnection bus, int timeout_ms)
    : x11_(std::move(x11)), bus_(std::move(bus)), timeout_ms_(timeout_ms) {}

void AtspiDesktop::set_timeout_ms(int timeout_ms) {
  timeout_ms_ = timeout_ms;
  for (auto& [name, app] : apps_) app->set_timeout_ms(timeout_ms);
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
  for (auto& [name, app] : apps_) {
    if (app->pid() == pid && app->stands_for_process()) return app.get();
  }
  auto [first, last] = names_by_pid().equal_range(pid);
  for (auto it = first; it != last; ++it) {
    if (apps_.count(it->second) != 0) continue;  // asked before: not an application
    auto app = std::make_unique<AtspiApp>(bus_.get(), it->second, pid);
    app->set_timeout_ms(timeout_ms_);
    app->introduce();
    AtspiApp* kept = app.get();
    apps_[it->second] = std::move(app);
    // A frozen application is kept too, so that nothing asks it again.
    if (kept->stands_for_process()) return kept;
  }
  return nullptr;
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

// GTK 4 windows are matched to X windows by title: its frames carry the
// window title as their name, and X knows which windows the process owns.
std::optional<std::pair<std::int32_t, std::int32_t>> AtspiDesktop::window_origin(
    AtspiApp& app, const std::string& window_path) {
  const auto key = std::make_pair(&app, window_path);
  if (auto known = origins_.find(key); known != origins_.end()) return known->second;
  if (!x11_) return std::nullopt;
  const std::vector<ClientWindow> clients = x11_->clients_of(app.pid());
  const std::optional<std::string> title = read_name(app, app.node(window_path));
  const ClientWindow* chosen = clients.size() == 1 ? &clients.front() : nullptr;
  for (const ClientWindow& client : clients) {
    if (title && client.title == *title) {
      chosen = &client;
      break;
    }
  }
  if (chosen == nullptr) return std::nullopt;
  return origins_[key] = std::make_pair(chosen->root_x, chosen->root_y);
}

}  // namespace tapdeck::atspi
