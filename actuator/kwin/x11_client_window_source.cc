/*
 * Answers window queries by asking the X11 reader this source owns and converting a returned
 * ClientWindow into WindowFacts through x11_client_facts. With no reader, the lookups return an
 * empty result instead of failing, so a desktop without an X display simply has no windows here.
 */
#include "kwin/x11_client_window_source.h"

namespace tapdeck {

desktop::WindowFacts x11_client_facts(const atspi::ClientWindow& client) {
  desktop::WindowFacts facts;
  facts.id = client.window;
  // The same X11 window number fills both ids, so a caller can look the window up by either.
  facts.x11_id = client.window;
  facts.pid = client.pid;
  facts.title = client.title;
  facts.content =
      desktop::ScreenRect{client.root_x, client.root_y, static_cast<std::int32_t>(client.width),
                          static_cast<std::int32_t>(client.height)};
  facts.content_relative = client.window_relative;
  return facts;
}

std::optional<desktop::WindowFacts> X11ClientWindowSource::window_at(std::int32_t x,
                                                                     std::int32_t y) {
  std::optional<atspi::ClientWindow> client = x11_ ? x11_->client_at(x, y) : std::nullopt;
  return client ? std::optional(x11_client_facts(*client)) : std::nullopt;
}

std::optional<desktop::WindowFacts> X11ClientWindowSource::focused_window() {
  std::optional<atspi::ClientWindow> client = x11_ ? x11_->active_client() : std::nullopt;
  return client ? std::optional(x11_client_facts(*client)) : std::nullopt;
}

std::vector<desktop::WindowFacts> X11ClientWindowSource::windows_of(std::uint32_t pid) {
  std::vector<desktop::WindowFacts> found;
  if (!x11_) return found;
  // The reader's order is kept, and no match gives an empty list.
  for (const atspi::ClientWindow& client : x11_->clients_of(pid)) {
    found.push_back(x11_client_facts(client));
  }
  return found;
}

}  // namespace tapdeck
