/*
 * Runs the command inside the test process against a simulated machine and turns the events it
 * posted into text that tests can compare. run() builds an argument vector and hands it to
 * run_tapdeck together with sim; posted() then reads the events back from sim. Output, sleeps,
 * requests and events pile up in sim over several runs of one test, so a test that compares them
 * run by run clears them in between.
 */
#pragma once

// Shared by the logic tests: a fresh sim machine per test, and the check that every
// reference the logic obtained was released exactly once, on every path.

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "dispatch.h"
#include "sim/sim_actuator_platform.h"

namespace tapdeck {

class SimActuatorTest : public ::testing::Test {
 protected:
  // Looks at sim alone: a test that creates a platform of its own has to check that platform's
  // references itself.
  void TearDown() override {
    EXPECT_EQ(sim.live_references(), 0) << "references still held";
    EXPECT_EQ(sim.reference_errors(), 0) << "references released twice or used after release";
  }

  // Runs tapdeck with these operands (the program name is added).
  int run(std::initializer_list<const char*> operands) {
    std::vector<const char*> argv = {"tapdeck"};
    argv.insert(argv.end(), operands.begin(), operands.end());
    // Counted before the null pointer is appended, so argc covers the program name and the
    // operands while argv[argc] is null, as main() would receive them.
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    return run_tapdeck(argc, argv.data(), sim);
  }

  // The posted events, one readable line each, e.g. "30000 down 1.00,2.00 click 1".
  std::vector<std::string> posted() const { return posted_on(sim); }

  // Static and given the platform, so it also serves a platform that a test made locally.
  static std::vector<std::string> posted_on(const SimActuatorPlatform& platform) {
    std::vector<std::string> lines;
    for (const SimEvent& event : platform.sim_events.posted) lines.push_back(describe(event));
    return lines;
  }

  static std::string describe(const SimEvent& event) {
    char text[160];
    const std::string time = std::to_string(event.time_us);
    // Tested before the plain key case, because a text event is of kind key too and differs only
    // in having unicode set.
    if (event.kind == SimEventKind::key && event.unicode) {
      std::snprintf(text, sizeof text, "%s type %s %s", time.c_str(),
                    code_points(*event.unicode).c_str(), event.key_down ? "down" : "up");
    } else if (event.kind == SimEventKind::key) {
      // Flags that were not set print as "unset", which differs from flags set to zero, "0x0". The
      // temporary strings live until the call ends, so their c_str() pointers stay valid for it.
      std::snprintf(text, sizeof text, "%s key %u %s flags %s", time.c_str(), event.key_code,
                    event.key_down ? "down" : "up",
                    event.flags ? ("0x" + hex(*event.flags)).c_str() : "unset");
    } else if (event.kind == SimEventKind::scroll) {
      std::snprintf(text, sizeof text, "%s scroll %d", time.c_str(), event.scroll_delta);
    } else {
      const char* type = mouse_word(event.mouse_type);
      std::snprintf(text, sizeof text, "%s %s %.3f,%.3f", time.c_str(), type, event.x, event.y);
      // The suffix appears only when a click state was set, so a plain move reads "0 move
      // 40.000,20.000".
      if (event.click_state) return text + (" click " + std::to_string(*event.click_state));
    }
    return text;
  }

  static const char* mouse_word(MouseEventType type) {
    // Has no default case, so a compiler that checks enum switches can point out a new enumerator
    // that lacks a word here.
    switch (type) {
      case MouseEventType::mouse_moved:
        return "move";
      case MouseEventType::left_mouse_down:
        return "down";
      case MouseEventType::left_mouse_up:
        return "up";
      case MouseEventType::right_mouse_down:
        return "right-down";
      case MouseEventType::right_mouse_up:
        return "right-up";
      case MouseEventType::left_mouse_dragged:
        return "drag";
    }
    return "?";
  }

  // The UTF-16 units as U+XXXX, joined by spaces.
  static std::string code_points(const std::u16string& units) {
    std::string text;
    for (const char16_t unit : units) {
      char one[12];
      // Works on units, not characters: a character beyond U+FFFF shows as its two surrogates, for
      // example "U+D83D U+DE00".
      std::snprintf(one, sizeof one, "%sU+%04X", text.empty() ? "" : " ", unsigned{unit});
      text += one;
    }
    return text;
  }

  static std::string hex(std::uint64_t value) {
    char text[24];
    // The cast makes the argument match %llx on platforms where std::uint64_t is unsigned long.
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
  }

  SimActuatorPlatform sim;
};

}  // namespace tapdeck
