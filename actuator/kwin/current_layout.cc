/*
 * Asks KWin for the layout index in one blocking D-Bus call; each failure gives 0, which callers
 * cannot tell from the first layout.
 */
#include "kwin/current_layout.h"

#include "dbus/session_bus.h"

namespace tapdeck {
namespace {

constexpr int kAnswerMilliseconds = 500;

}  // namespace

std::uint32_t kwin_current_layout() {
  desktop::dbus::Connection bus = desktop::dbus::open_session_bus();
  if (!bus) return 0;
  desktop::dbus::Message call(dbus_message_new_method_call("org.kde.keyboard", "/Layouts",
                                                           "org.kde.KeyboardLayouts", "getLayout"));
  if (!call) return 0;
  desktop::dbus::Message reply =
      desktop::dbus::call_with_timeout(bus.get(), call.get(), kAnswerMilliseconds);
  dbus_uint32_t layout = 0;
  // A reply whose first argument is not a uint32 fails here too.
  if (!reply ||
      !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_UINT32, &layout, DBUS_TYPE_INVALID)) {
    return 0;
  }
  return layout;
}

}  // namespace tapdeck
