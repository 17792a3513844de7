/*
 * Runs GNOME Shell window facts through the whole chain of shell_window_facts(), describe_facts()
 * and window_state(), and checks what is reported as found and visible. One table-driven test
 * starts each case from the same ordinary window and changes a single fact, so a failure points at
 * the rule for that fact.
 */
#include <gtest/gtest.h>

#include "linux/desktop_tracker_platform.h"
#include "paneprobe.h"
#include "windows/gnome_shell/shell_windows.h"

namespace paneprobe {
namespace {

// The buffer differs from the frame in x (12 against 38) and height (289 against 237), so the
// checks on x and height fail if the buffer is reported.
desktop::ShellWindow gtk_window() {
  desktop::ShellWindow window;
  window.id = 7;
  window.pid = 4321;
  window.title = "Notes";
  window.frame = {38, 45, 300, 237};
  window.buffer = {12, 22, 352, 289};
  window.showing = true;
  window.focused = true;
  return window;
}

// GNOME Shell's facts through paneprobe's own rules: the frame (not the
// buffer with its shadows) is reported; minimized, other workspaces,
// transparent windows and every layer but the normal one are not visible.
TEST(ShellWindowState, FoundAndVisibleFollowTheShellsFacts) {
  struct Case {
    const char* name;
    // Edits a fresh copy of the base window, so no case affects the next.
    void (*change)(desktop::ShellWindow&);
    // Found and visible are separate: a minimized window is still found, while one a single pixel
    // high is not even that.
    bool found;
    bool visible;
  } cases[] = {
      {"shown", [](desktop::ShellWindow&) {}, true, true},
      {"minimized", [](desktop::ShellWindow& w) { w.minimized = true; }, true, false},
      {"other workspace", [](desktop::ShellWindow& w) { w.showing = false; }, true, false},
      {"transparent", [](desktop::ShellWindow& w) { w.opacity = 0; }, true, false},
      {"nearly transparent", [](desktop::ShellWindow& w) { w.opacity = 0.02; }, true, true},
      {"always on top", [](desktop::ShellWindow& w) { w.layer = 4; }, true, false},
      {"desktop", [](desktop::ShellWindow& w) { w.layer = 0; }, true, false},
      {"bottom", [](desktop::ShellWindow& w) { w.layer = 1; }, true, false},
      {"popup", [](desktop::ShellWindow& w) { w.layer = 7; }, true, false},
      {"one pixel high", [](desktop::ShellWindow& w) { w.frame.height = 1; }, false, false},
  };
  for (const Case& c : cases) {
    desktop::ShellWindow window = gtk_window();
    c.change(window);
    const WindowState state = window_state(describe_facts(desktop::shell_window_facts(window)));
    EXPECT_EQ(state.found, c.found) << c.name;
    EXPECT_EQ(state.visible, c.visible) << c.name;
    // Compared with the window after the change, so the geometry must come through even where
    // found is false, as with height 1.
    EXPECT_EQ(state.x, window.frame.x) << c.name;
    EXPECT_EQ(state.height, window.frame.height) << c.name;
  }
}

}  // namespace
}  // namespace paneprobe
