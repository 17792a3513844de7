#include "dispatch.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "json_text.h"
#include "keyboard.h"
#include "pointer.h"
#include "smart_action.h"

namespace tapdeck {
namespace {

constexpr const char* kUsage =
    "usage: tapdeck smart-click <x> <y> <target> | smart-double-click <x> <y> <target> | "
    "smart-move <x> <y> <target> | smart-locate <x> <y> <target> | click <x> <y> | "
    "scroll <x> <y> <deltaY> | paste | key <key> | shortcut <keys>\n";

using CommandFunction = int (*)(ActuatorPlatform&, const char* const* argv);

struct Command {
  int argc;
  const char* word;
  CommandFunction run;
};

struct SmartCommand {
  const char* word;
  const char* action;
  pointer_kind kind;
  bool pause;
};

constexpr std::array<SmartCommand, 4> smart_commands = {{
    {"smart-click", "click", POINTER_CLICK, true},
    {"smart-double-click", "double_click", POINTER_DOUBLE_CLICK, true},
    {"smart-move", "move", POINTER_MOVE, false},
    {"smart-locate", "locate", POINTER_LOCATE, false},
}};

int reject(ActuatorPlatform& platform, const char* message) {
  platform.write_error(message);
  return 2;
}

bool read_point(const char* const* argv, double* x, double* y) {
  return read_coordinate(argv[2], x) && read_coordinate(argv[3], y);
}

int run_paste_command(ActuatorPlatform& platform, const char* const*) {
  return run_paste(platform);
}

int run_key_command(ActuatorPlatform& platform, const char* const* argv) {
  return run_key(platform, argv[2]);
}

int run_shortcut_command(ActuatorPlatform& platform, const char* const* argv) {
  return run_shortcut(platform, argv[2]);
}

int run_click_command(ActuatorPlatform& platform, const char* const* argv) {
  double x = 0, y = 0;
  if (!read_point(argv, &x, &y)) return reject(platform, "invalid coordinates\n");
  if (click_at(platform, x, y) != 0) return 1;
  std::string line = "{\"action\":\"click\",\"method\":\"coordinate\",\"matched\":false,\"x\":";
  write_json_number(line, "%.2f", x);
  line += ",\"y\":";
  write_json_number(line, "%.2f", y);
  line += ",\"hit\":null}\n";
  platform.write_output(line);
  return 0;
}

int run_scroll_command(ActuatorPlatform& platform, const char* const* argv) {
  double x = 0, y = 0, delta_y = 0;
  if (!read_point(argv, &x, &y) || !read_coordinate(argv[4], &delta_y) || delta_y == 0) {
    return reject(platform, "invalid scroll arguments\n");
  }
  return scroll_at(platform, x, y, delta_y);
}

int run_smart_command(ActuatorPlatform& platform, const char* const* argv) {
  const SmartCommand* command = nullptr;
  for (const SmartCommand& candidate : smart_commands) {
    if (std::strcmp(candidate.word, argv[1]) == 0) command = &candidate;
  }
  double x = 0, y = 0;
  if (!read_point(argv, &x, &y)) return reject(platform, "invalid coordinates\n");
  return run_smart_action(platform, command->kind, command->action, command->pause, x, y, argv[4]);
}

constexpr std::array<Command, 9> commands = {{
    {2, "paste", run_paste_command},
    {3, "shortcut", run_shortcut_command},
    {3, "key", run_key_command},
    {4, "click", run_click_command},
    {5, "scroll", run_scroll_command},
    {5, "smart-click", run_smart_command},
    {5, "smart-double-click", run_smart_command},
    {5, "smart-move", run_smart_command},
    {5, "smart-locate", run_smart_command},
}};

}  // namespace

bool read_coordinate(const char* text, double* out) {
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (errno != 0 || end == nullptr || *end != '\0') return false;
  *out = value;
  return true;
}

int run_tapdeck(int argc, const char* const* argv, ActuatorPlatform& platform) {
  for (const Command& command : commands) {
    if (command.argc == argc && std::strcmp(command.word, argv[1]) == 0) {
      return command.run(platform, argv);
    }
  }
  return reject(platform, kUsage);
}

}  // namespace tapdeck
