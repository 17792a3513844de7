/*
 * Turns a command line into one actuator action. run_tapdeck looks up the word and operand count
 * in a fixed table, and the matching row's function converts the operands and hands them to the
 * module that does the work. The row itself is passed along, so that one function can serve
 * several words that differ only in pointer kind, action name or pause. Numeric operands that do
 * not convert end with status 2 before an event is requested, while a failed click gives 1 and no
 * line.
 */
#include "dispatch.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drag.h"
#include "element_list.h"
#include "keyboard.h"
#include "pointer.h"
#include "reports.h"
#include "smart_action.h"
#include "text_typing.h"

namespace tapdeck {
namespace {

constexpr const char* kUsage =
    "usage: tapdeck smart-click <x> <y> <target> | smart-double-click <x> <y> <target> | "
    "smart-move <x> <y> <target> | smart-locate <x> <y> <target> | elements <x> <y> | "
    "smart-right-click <x> <y> <target> | click <x> <y> | right-click <x> <y> | "
    "drag <x1> <y1> <x2> <y2> | scroll <x> <y> <deltaY> | paste | key <key> | "
    "shortcut <keys> | type <text>\n";

struct Command;
using CommandFunction = int (*)(ActuatorPlatform&, const Command&, const char* const* argv);

// What a smart command does at the point it chooses.
struct SmartPointerAction {
  pointer_kind kind = POINTER_CLICK;
  const char* action = nullptr;  // the "action" member of the result line
  // Only run_smart_command passes this on; run_click_command does not read it.
  bool pause = false;
};

// A command word, the number of operands it takes, and what runs it.
struct Command {
  const char* word;
  // Counts what follows the word, so the matching argc is this plus two: 3 for scroll means an
  // argc of 5.
  int operands;
  CommandFunction run;
  SmartPointerAction smart = {};  // the smart commands, click and right-click
};

// Returns the status of a rejected command line, so that a caller can report and leave in one
// statement.
int reject(ActuatorPlatform& platform, const char* message) {
  platform.write_error(message);
  return 2;
}

// Reads argv[2] and argv[3] without a count check, because the table match has already fixed argc.
// When y fails, *x may already be set, so a caller must use neither.
bool read_point(const char* const* argv, double* x, double* y) {
  return read_coordinate(argv[2], x) && read_coordinate(argv[3], y);
}

int run_paste_command(ActuatorPlatform& platform, const Command&, const char* const*) {
  return run_paste(platform);
}

int run_key_command(ActuatorPlatform& platform, const Command&, const char* const* argv) {
  return run_key(platform, argv[2]);
}

int run_shortcut_command(ActuatorPlatform& platform, const Command&, const char* const* argv) {
  return run_shortcut(platform, argv[2]);
}

int run_type_command(ActuatorPlatform& platform, const Command&, const char* const* argv) {
  return run_type(platform, argv[2]);
}

// click and right-click: the pointer action of the command's smart kind, without a search.
int run_click_command(ActuatorPlatform& platform, const Command& command, const char* const* argv) {
  double x = 0, y = 0;
  if (!read_point(argv, &x, &y)) return reject(platform, "invalid coordinates\n");
  if (perform_pointer(platform, command.smart.kind, x, y) != 0) return 1;
  std::string line;
  write_click_line(command.smart.action, x, y, line);
  platform.write_output(line);
  return 0;
}

int run_drag_command(ActuatorPlatform& platform, const Command&, const char* const* argv) {
  Point from, to;
  if (!read_point(argv, &from.x, &from.y) || !read_coordinate(argv[4], &to.x) ||
      !read_coordinate(argv[5], &to.y)) {
    return reject(platform, "invalid coordinates\n");
  }
  return drag_between(platform, from, to);
}

int run_elements_command(ActuatorPlatform& platform, const Command&, const char* const* argv) {
  double x = 0, y = 0;
  if (!read_point(argv, &x, &y)) return reject(platform, "invalid coordinates\n");
  return run_elements(platform, x, y);
}

int run_scroll_command(ActuatorPlatform& platform, const Command&, const char* const* argv) {
  double x = 0, y = 0, delta_y = 0;
  // A zero delta is refused in each spelling, since -0 and 0x0p3 also compare equal to 0. nan does
  // not, and goes on to scroll_at.
  if (!read_point(argv, &x, &y) || !read_coordinate(argv[4], &delta_y) || delta_y == 0) {
    return reject(platform, "invalid scroll arguments\n");
  }
  return scroll_at(platform, x, y, delta_y);
}

int run_smart_command(ActuatorPlatform& platform, const Command& command, const char* const* argv) {
  double x = 0, y = 0;
  if (!read_point(argv, &x, &y)) return reject(platform, "invalid coordinates\n");
  const SmartPointerAction& smart = command.smart;
  return run_smart_action(platform, {smart.kind, smart.action, smart.pause, x, y, argv[4]});
}

// The size must match the number of rows. A row removed without lowering it leaves an entry with a
// null word and 0 operands, which strcmp would read for a command line of one word.
constexpr std::array<Command, 14> commands = {{
    {"paste", 0, run_paste_command},
    {"shortcut", 1, run_shortcut_command},
    {"key", 1, run_key_command},
    {"type", 1, run_type_command},
    {"click", 2, run_click_command, {POINTER_CLICK, "click", false}},
    {"right-click", 2, run_click_command, {POINTER_RIGHT_CLICK, "right_click", false}},
    {"drag", 4, run_drag_command},
    {"scroll", 3, run_scroll_command},
    {"elements", 2, run_elements_command},
    {"smart-click", 3, run_smart_command, {POINTER_CLICK, "click", true}},
    {"smart-right-click", 3, run_smart_command, {POINTER_RIGHT_CLICK, "right_click", true}},
    {"smart-double-click", 3, run_smart_command, {POINTER_DOUBLE_CLICK, "double_click", true}},
    {"smart-move", 3, run_smart_command, {POINTER_MOVE, "move", false}},
    {"smart-locate", 3, run_smart_command, {POINTER_LOCATE, "locate", false}},
}};

}  // namespace

bool read_coordinate(const char* text, double* out) {
  // strtod sets errno on a range error but does not clear it on success, so an error left from
  // earlier would reject a good number.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // Text without a number leaves end at its start: "abc" fails on the 'a', while "" is already at
  // its terminator and passes as 0. "12px" stops at the 'p' and fails.
  if (errno != 0 || end == nullptr || *end != '\0') return false;
  *out = value;
  return true;
}

int run_tapdeck(int argc, const char* const* argv, ActuatorPlatform& platform) {
  for (const Command& command : commands) {
    // The count is compared first because it also proves that argv[1] exists: a bare call has argc
    // 1, and each row needs at least 2.
    if (command.operands + 2 == argc && std::strcmp(command.word, argv[1]) == 0) {
      return command.run(platform, command, argv);
    }
  }
  return reject(platform, kUsage);
}

}  // namespace tapdeck
