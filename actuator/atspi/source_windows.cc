/*
 * Converts window facts into ClientWindow values and notes each window's shadow widths on the way.
 * Lookups by point, focus and process all pass through remember(), which files the shadows under
 * the number that gtk_frame_extents() later searches for. Shadows from the facts are therefore
 * found only for a window that such a lookup has already returned.
 */
#include "atspi/source_windows.h"

#include <algorithm>

namespace tapdeck::atspi {

ClientWindow client_window(const desktop::WindowFacts& facts) {
  ClientWindow client;
  // An x11_id of 0 means there is none, and the source's own id is used.
  client.window = facts.x11_id != 0 ? facts.x11_id : facts.id;
  client.pid = facts.pid;
  client.title = facts.title;
  client.root_x = facts.content.x;
  client.root_y = facts.content.y;
  // Clamped before the cast, since -1 would become 4294967295.
  client.width = static_cast<std::uint32_t>(std::max(0, facts.content.width));
  client.height = static_cast<std::uint32_t>(std::max(0, facts.content.height));
  client.window_relative = facts.content_relative;
  return client;
}

ClientWindow SourceWindows::remember(const desktop::WindowFacts& facts) {
  ClientWindow client = client_window(facts);
  if (facts.shadows) {
    const desktop::EdgeInsets& edges = *facts.shadows;
    shadows_[client.window] = FrameExtents{edges.left, edges.right, edges.top, edges.bottom};
  } else {
    // Drops widths from an earlier lookup once the window reports none.
    shadows_.erase(client.window);
  }
  return client;
}

std::optional<ClientWindow> SourceWindows::client_at(std::int32_t x, std::int32_t y) {
  std::optional<desktop::WindowFacts> facts = windows_->window_at(x, y);
  if (!facts) return std::nullopt;
  return remember(*facts);
}

std::optional<ClientWindow> SourceWindows::active_client() {
  std::optional<desktop::WindowFacts> facts = windows_->focused_window();
  if (!facts) return std::nullopt;
  return remember(*facts);
}

std::vector<ClientWindow> SourceWindows::clients_of(std::uint32_t pid) {
  std::vector<ClientWindow> clients;
  for (const desktop::WindowFacts& facts : windows_->windows_of(pid)) {
    clients.push_back(remember(facts));
  }
  return clients;
}

std::optional<std::string> SourceWindows::root_text_property(const char* name) {
  return x11_ ? x11_->root_text_property(name) : std::nullopt;
}

std::optional<FrameExtents> SourceWindows::gtk_frame_extents(std::uint32_t window) {
  if (x11_) {
    // Extents obtained through X11 win over the remembered ones.
    if (std::optional<FrameExtents> published = x11_->gtk_frame_extents(window)) return published;
  }
  auto shadows = shadows_.find(window);
  if (shadows == shadows_.end()) return std::nullopt;
  return shadows->second;
}

}  // namespace tapdeck::atspi
