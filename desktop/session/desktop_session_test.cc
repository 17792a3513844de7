/*
 * Checks classify_session against a table of clues and the session each must give, then a few of
 * the names. Several rows set clues that point to different sessions, to pin down which one wins.
 */
#include "session/desktop_session.h"

#include <gtest/gtest.h>

#include <string>

namespace desktop {
namespace {

struct SessionCase {
  // Printed when the row fails, as the loop gives no other hint of which it was.
  const char* name;
  SessionClues clues;
  Session expected;
};

TEST(DesktopSession, ClassifiesTheCluesInOrderOfPrecedence) {
  // Clues a row leaves out keep their default of false.
  const SessionCase cases[] = {
      {"nothing set: X11", {}, Session::x11},
      {"only SWAYSOCK (a stale variable in an X session)", {.sway_socket = true}, Session::x11},
      {"services without a Wayland session",
       {.virtual_pointer = true, .mutter_service = true},
       Session::x11},
      {"WAYLAND_DISPLAY alone", {.wayland_display = true}, Session::other_wayland},
      {"XDG_SESSION_TYPE alone", {.wayland_type = true}, Session::other_wayland},
      {"sway", {.wayland_display = true, .sway_socket = true}, Session::sway},
      {"sway wins over the globals",
       {.wayland_display = true, .sway_socket = true, .virtual_pointer = true},
       Session::sway},
      {"wlroots by its global",
       {.wayland_display = true, .virtual_pointer = true},
       Session::wlroots},
      {"GNOME", {.wayland_type = true, .mutter_service = true}, Session::gnome},
      {"KDE", {.wayland_display = true, .kwin_service = true}, Session::kde},
      {"the wlroots pointer wins over a service",
       {.wayland_display = true, .virtual_pointer = true, .kwin_service = true},
       Session::wlroots},
      {"mutter wins over KWin",
       {.wayland_type = true, .mutter_service = true, .kwin_service = true},
       Session::gnome},
      // Facts one tool needs beyond the session do not make one.
      {"plasma windows alone",
       {.wayland_display = true, .plasma_windows = true},
       Session::other_wayland},
      {"GNOME Shell alone", {.wayland_display = true, .gnome_shell = true}, Session::other_wayland},
  };
  for (const SessionCase& c : cases) {
    // EXPECT_EQ goes on after a failure, so one run reports each row that is wrong.
    EXPECT_EQ(classify_session(c.clues), c.expected) << c.name;
  }
}

TEST(DesktopSession, NamesSessions) {
  // Made a std::string so that the text is compared; two const char pointers would be compared by
  // address.
  EXPECT_EQ(std::string(session_name(Session::x11)), "x11");
  EXPECT_EQ(std::string(session_name(Session::sway)), "sway");
  EXPECT_EQ(std::string(session_name(Session::other_wayland)), "other-wayland");
}

}  // namespace
}  // namespace desktop
