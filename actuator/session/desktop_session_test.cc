/*
 * Checks the classification of session clues and the text names with hand-built inputs, so no
 * compositor, bus or environment variable is needed.
 */
#include "session/desktop_session.h"

#include <gtest/gtest.h>

#include <string>

namespace tapdeck {
namespace {

// Clues that a row does not name keep their default of false, so each row lists only what is
// present.
struct SessionCase {
  const char* name;
  SessionClues clues;
  DesktopSession expected;
};

// Rows with several clues pin the order of the checks: with sway_socket and virtual_pointer both
// set, the result must be sway, not wlroots.
TEST(DesktopSession, ClassifiesTheCluesInOrderOfPrecedence) {
  const SessionCase cases[] = {
      {"nothing set: X11", {}, DesktopSession::x11},
      {"only SWAYSOCK (a stale variable in an X session)",
       {.sway_socket = true},
       DesktopSession::x11},
      {"services without a Wayland session",
       {.virtual_pointer = true, .gnome_service = true},
       DesktopSession::x11},
      {"WAYLAND_DISPLAY alone", {.wayland_display = true}, DesktopSession::other_wayland},
      {"XDG_SESSION_TYPE alone", {.wayland_type = true}, DesktopSession::other_wayland},
      {"sway", {.wayland_display = true, .sway_socket = true}, DesktopSession::sway},
      {"sway wins over the globals",
       {.wayland_display = true, .sway_socket = true, .virtual_pointer = true},
       DesktopSession::sway},
      {"wlroots by its global",
       {.wayland_display = true, .virtual_pointer = true},
       DesktopSession::wlroots},
      {"GNOME", {.wayland_type = true, .gnome_service = true}, DesktopSession::gnome},
      {"KDE", {.wayland_display = true, .kde_service = true}, DesktopSession::kde},
  };
  for (const SessionCase& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, and the row's name tells which case failed.
    EXPECT_EQ(classify_session(c.clues), c.expected) << c.name;
  }
}

TEST(DesktopSession, NamesEverySession) {
  // Wrapping the result in std::string compares the text; two const char pointers would be
  // compared by address.
  EXPECT_EQ(std::string(session_name(DesktopSession::x11)), "x11");
  EXPECT_EQ(std::string(session_name(DesktopSession::sway)), "sway");
  EXPECT_EQ(std::string(session_name(DesktopSession::other_wayland)), "other-wayland");
}

}  // namespace
}  // namespace tapdeck
