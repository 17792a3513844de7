/*
 * Feeds random D-Bus messages to read_shell_windows and compares what comes back with answers
 * worked out here. A case is either a message without any array, or up to four windows that
 * reply_of packs and judge_reply follows through the reader, shell_window_facts and
 * shell_window_at. The judges return an empty string when all agrees, otherwise a few words for
 * the first mismatch, and check_shell_windows puts a prefix before them.
 */
#include <dbus/dbus.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "fuzz/answer_checks.h"
#include "windows/gnome_shell/shell_windows.h"

namespace desktop::fuzz {
namespace {

// Has to list the fields in the order append_window writes them, since reply_of opens the array
// with it.
constexpr char kWindowSignature[] = "(tus(iiii)(iiii)bbdubus)";

struct MessageFree {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using OwnedMessage = std::unique_ptr<DBusMessage, MessageFree>;

ShellWindow random_window(Random& random) {
  // The values sit on both sides of the 0.01 cut in judge_window_at, with NaN and infinity to try
  // comparisons that ordinary numbers leave alone.
  static const std::vector<double> opacities = {1.0,
                                                0.0,
                                                0.005,
                                                0.5,
                                                -1.0,
                                                std::numeric_limits<double>::quiet_NaN(),
                                                std::numeric_limits<double>::infinity()};
  ShellWindow window;
  // Either one of the three highest 64-bit values, which no 32-bit id can hold, or 0 to 99, small
  // enough that two windows may share an id.
  window.id = chance(random, 20) ? ~std::uint64_t{0} - random() % 3 : random() % 100;
  window.pid = random_uint32(random);
  window.title = random_title(random);
  window.frame = ScreenRect{random_int32(random), random_int32(random), random_int32(random),
                            random_int32(random)};
  window.buffer = ScreenRect{random_int32(random), random_int32(random), random_int32(random),
                             random_int32(random)};
  window.minimized = chance(random, 20);
  window.showing = chance(random, 80);
  window.opacity = pick(random, opacities);
  window.layer = random_uint32(random);
  window.focused = chance(random, 20);
  window.client_type = random() % 3;
  window.app_id = random_title(random);
  return window;
}

void append_rect(DBusMessageIter* iter, const ScreenRect& rect) {
  DBusMessageIter fields;
  dbus_message_iter_open_container(iter, DBUS_TYPE_STRUCT, nullptr, &fields);
  for (dbus_int32_t value : {rect.x, rect.y, rect.width, rect.height}) {
    dbus_message_iter_append_basic(&fields, DBUS_TYPE_INT32, &value);
  }
  dbus_message_iter_close_container(iter, &fields);
}

// The window as the extension sends it; `wrong` sends a double where the
// layer goes (a signature the reader must refuse).
void append_window(DBusMessageIter* items, const ShellWindow& window, bool wrong) {
  DBusMessageIter fields;
  dbus_message_iter_open_container(items, DBUS_TYPE_STRUCT, nullptr, &fields);
  // libdbus reads each basic value through a pointer, at the width of its D-Bus type; a
  // dbus_bool_t takes 32 bits, so the flags go through locals of that type.
  const dbus_uint64_t id = window.id;
  const dbus_uint32_t pid = window.pid, layer = window.layer, client_type = window.client_type;
  const char* title = window.title.c_str();
  const dbus_bool_t minimized = window.minimized, showing = window.showing;
  const dbus_bool_t focused = window.focused;
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_UINT64, &id);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_UINT32, &pid);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_STRING, &title);
  append_rect(&fields, window.frame);
  append_rect(&fields, window.buffer);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_BOOLEAN, &minimized);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_BOOLEAN, &showing);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_DOUBLE, &window.opacity);
  // Must agree with the signature reply_of picks for the same `wrong`, where this u becomes a d.
  if (wrong) {
    dbus_message_iter_append_basic(&fields, DBUS_TYPE_DOUBLE, &window.opacity);
  } else {
    dbus_message_iter_append_basic(&fields, DBUS_TYPE_UINT32, &layer);
  }
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_BOOLEAN, &focused);
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_UINT32, &client_type);
  const char* app_id = window.app_id.c_str();
  dbus_message_iter_append_basic(&fields, DBUS_TYPE_STRING, &app_id);
  dbus_message_iter_close_container(items, &fields);
}

OwnedMessage reply_of(const std::vector<ShellWindow>& windows, bool wrong) {
  // A signal holds the body because a method return could only be built from a call.
  OwnedMessage message(dbus_message_new_signal("/a", "a.b", "c"));
  DBusMessageIter args, items;
  dbus_message_iter_init_append(message.get(), &args);
  const char* signature = wrong ? "(tus(iiii)(iiii)bbddbus)" : kWindowSignature;
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, signature, &items);
  for (const ShellWindow& window : windows) append_window(&items, window, wrong);
  dbus_message_iter_close_container(&args, &items);
  return message;
}

// A reply that holds no array of windows at all.
OwnedMessage other_reply(Random& random) {
  OwnedMessage message(dbus_message_new_signal("/a", "a.b", "c"));
  if (chance(random, 50)) {
    const char* text = "windows";
    dbus_message_append_args(message.get(), DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
  }
  return message;
}

bool same_window(const ShellWindow& a, const ShellWindow& b) {
  auto rect = [](const ScreenRect& r) { return std::vector<int>{r.x, r.y, r.width, r.height}; };
  // Equal bits let a NaN match itself, which == denies; == in turn lets 0.0 match -0.0, whose bits
  // differ.
  const bool same_opacity =
      std::memcmp(&a.opacity, &b.opacity, sizeof a.opacity) == 0 || a.opacity == b.opacity;
  return a.id == b.id && a.pid == b.pid && a.title == b.title && rect(a.frame) == rect(b.frame) &&
         rect(a.buffer) == rect(b.buffer) && a.minimized == b.minimized && a.showing == b.showing &&
         same_opacity && a.layer == b.layer && a.focused == b.focused &&
         a.client_type == b.client_type && a.app_id == b.app_id;
}

std::int64_t clamped(std::int64_t value) {
  return std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max());
}

// The facts' numbers: layer counted from the normal one, shadows from the
// buffer's edges in to the frame's, each held to 32 bits rather than wrapped.
std::string judge_facts(const ShellWindow& window, const WindowFacts& facts) {
  // Widened before the subtraction, so a layer one below the normal one gives -1 instead of
  // wrapping to 4294967295.
  if (facts.layer != clamped(std::int64_t{window.layer} - kShellNormalLayer)) return "layer";
  if (facts.shown != (window.showing && !window.minimized)) return "shown";
  // Shadows belong to Wayland clients only; for the rest, having any is the mistake.
  if (window.client_type != kShellWaylandClient) return facts.shadows ? "shadows of X11" : "";
  if (!facts.shadows) return "no shadows";
  const ScreenRect& in = window.frame;
  const ScreenRect& out = window.buffer;
  // A frame at x 10, 100 wide, in a buffer at x 0, 130 wide, has 10 of shadow on the left and 130
  // - 110 = 20 on the right. 64 bits hold these sums of 32-bit numbers without overflow.
  const std::int64_t right = std::int64_t{out.x} + out.width - (std::int64_t{in.x} + in.width);
  const std::int64_t bottom = std::int64_t{out.y} + out.height - (std::int64_t{in.y} + in.height);
  const bool agree = facts.shadows->left == clamped(std::int64_t{in.x} - out.x) &&
                     facts.shadows->top == clamped(std::int64_t{in.y} - out.y) &&
                     facts.shadows->right == clamped(right) &&
                     facts.shadows->bottom == clamped(bottom);
  return agree ? "" : "shadows";
}

// Searches the list itself, front to back, and expects shell_window_at to choose the same first
// hit. Only ids are compared, so of two windows sharing an id either one passes.
std::string judge_window_at(Random& random, const std::vector<WindowFacts>& all) {
  const std::int32_t x = random_int32(random), y = random_int32(random);
  const WindowFacts* expected = nullptr;
  for (const WindowFacts& facts : all) {
    const ScreenRect& f = *facts.frame;
    // The far edges are outside: x 10 with width 5 covers 10 to 14, and a zero or negative width
    // covers nothing.
    const bool inside =
        x >= f.x && y >= f.y && x < std::int64_t{f.x} + f.width && y < std::int64_t{f.y} + f.height;
    // An absent opacity counts as opaque; 0.005 and NaN both fail the comparison, so such a window
    // is looked through.
    if (facts.shown == true && inside && facts.opacity.value_or(1) > 0.01) {
      expected = &facts;
      break;
    }
  }
  const std::optional<WindowFacts> found = shell_window_at(all, x, y);
  if (found.has_value() != (expected != nullptr)) return "window at a point";
  return found && found->id != expected->id ? "window at a point" : "";
}

std::string judge_reply(Random& random, const std::vector<ShellWindow>& sent, bool wrong) {
  OwnedMessage message = reply_of(sent, wrong);
  const std::optional<std::vector<ShellWindow>> read = read_shell_windows(message.get());
  // An empty array is exempt: even with the wrong signature it must read as an empty list.
  if (wrong && !sent.empty()) return read ? "a wrong signature read" : "";
  if (!read || read->size() != sent.size()) return "windows lost";
  std::vector<WindowFacts> all;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    // Compared by position, so the reader has to keep the order; and before the facts, so that a
    // misread window is not blamed on the conversion.
    if (!same_window(sent[i], (*read)[i])) return "window changed";
    all.push_back(shell_window_facts((*read)[i]));
    if (std::string problem = judge_facts(sent[i], all.back()); !problem.empty()) return problem;
  }
  return judge_window_at(random, all);
}

}  // namespace

std::string check_shell_windows(Random& random) {
  if (chance(random, 5)) {
    OwnedMessage message = other_reply(random);
    return read_shell_windows(message.get()) ? "shell windows: read from no array" : "";
  }
  std::vector<ShellWindow> sent;
  for (int n = static_cast<int>(random() % 5); n > 0; --n) sent.push_back(random_window(random));
  const std::string problem = judge_reply(random, sent, chance(random, 10));
  return problem.empty() ? "" : "shell windows: " + problem;
}

}  // namespace desktop::fuzz
