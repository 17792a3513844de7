#include "windows/sway/sway_window_source.h"

#include <cstdlib>
#include <string_view>

#include "windows/socket_peer.h"

namespace desktop {
namespace {

using namespace std::chrono_literals;

// Listing the windows waits this long for the tree.
constexpr int kListAnswerMs = 500;
// A follower waits this long for a reply at the poll that asked; a later
// reply is taken at a later poll.
constexpr int kFollowAnswerMs = 200;
// How late a change sway does not announce may be seen, and how long the
// tree is read at every poll after one was.
constexpr auto kUnannouncedPeriod = 1s;
constexpr auto kEagerPeriod = 2s;
// sway 1.7 knows no "output" event: it refuses the list from there on, and
// the events before it hold.
constexpr std::string_view kEvents =
    R"(["window","workspace","barconfig_update","bar_state_update","shutdown","output"])";

void name_windows(SwayTree* tree, const std::string& run) {
  for (std::vector<WindowFacts>* list : {&tree->windows, &tree->containers}) {
    for (WindowFacts& facts : *list) facts.identity = run + "/" + std::to_string(facts.id);
  }
}

}  // namespace

std::unique_ptr<SwayWindowSource> SwayWindowSource::open() {
  auto source = std::make_unique<SwayWindowSource>();
  if (!source->connect()) return nullptr;
  return source;
}

bool SwayWindowSource::connect() {
  if (ipc_.connected()) return true;
  if (!ipc_.connect(std::getenv("SWAYSOCK"))) return false;
  // Without the peer's process, every connection counts as another run.
  std::string peer = socket_peer_run(ipc_.fd());
  if (peer.empty()) peer = "connection " + std::to_string(++connections_);
  run_ = "sway " + peer;
  return true;
}

bool SwayWindowSource::connect_events() {
  if (events_.connected()) return true;
  if (!events_.connect(std::getenv("SWAYSOCK")) || !events_.send(kSwaySubscribe, kEvents)) {
    return false;
  }
  // Whatever changed before the subscription held is in the next tree.
  announced_ = true;
  return true;
}

void SwayWindowSource::lose() {
  ipc_.disconnect();
  events_.disconnect();
  last_reply_.clear();
  tree_ = SwayTree{};
}

void SwayWindowSource::take_reply(Clock::time_point now) {
  next_read_ = now + kUnannouncedPeriod;
  if (reply_ == last_reply_) return;
  tree_ = read_sway_tree(reply_).value_or(SwayTree{});
  name_windows(&tree_, run_);
  last_reply_.swap(reply_);
  if (!asked_announced_) eager_until_ = now + kEagerPeriod;
}

bool SwayWindowSource::read_tree(int wait_ms) {
  if (!ipc_.awaiting() && !ipc_.send(kSwayGetTree, {})) return false;
  switch (ipc_.receive(kSwayGetTree, &reply_, wait_ms)) {
    case SwayReceipt::complete:
      take_reply(Clock::now());
      return true;
    case SwayReceipt::waiting:
      return true;
    case SwayReceipt::lost:
      break;
  }
  return false;
}

bool SwayWindowSource::follow_tree() {
  if (!connect() || !connect_events()) return false;
  switch (events_.drain()) {
    case SwayReceipt::complete:
      announced_ = true;
      break;
    case SwayReceipt::waiting:
      break;
    case SwayReceipt::lost:
      return false;
  }
  // A stopped sway's reply to an earlier request is taken when it comes.
  if (ipc_.awaiting()) return read_tree(0);
  const Clock::time_point now = Clock::now();
  if (!announced_ && now < next_read_ && now >= eager_until_) return true;
  asked_announced_ = announced_;
  announced_ = false;
  return read_tree(kFollowAnswerMs);
}

std::vector<WindowFacts> SwayWindowSource::windows() {
  asked_announced_ = true;
  if (!connect() || !read_tree(kListAnswerMs)) {
    lose();
    return {};
  }
  return tree_.windows;
}

std::optional<WindowFacts> SwayWindowSource::window(std::uint32_t id) {
  if (!follow_tree()) {
    lose();
    return std::nullopt;
  }
  const WindowFacts* found = find_sway_window(tree_, id);
  if (found == nullptr) return std::nullopt;
  return *found;
}

}  // namespace desktop
