#include "atspi/source_windows.h"

#include <gtest/gtest.h>

namespace tapdeck::atspi {
namespace {

// A desktop of two windows: a native one drawing its own shadows and an
// Xwayland one (known to X11 by its own id).
class TwoWindows : public desktop::WindowSource {
 public:
  std::vector<desktop::WindowFacts> windows() override {
    desktop::WindowFacts native;
    native.id = 2;
    native.pid = 100;
    native.frame = desktop::ScreenRect{100, 100, 300, 237};
    native.content = desktop::ScreenRect{74, 77, 352, 289};
    native.content_relative = true;
    native.shadows = desktop::EdgeInsets{26, 26, 23, 29};
    native.focused = true;
    desktop::WindowFacts xwayland;
    xwayland.id = 5;
    xwayland.x11_id = 0x400003;
    xwayland.pid = 100;
    xwayland.content = desktop::ScreenRect{0, 500, 200, 100};
    return {native, xwayland};
  }
  std::optional<desktop::WindowFacts> window(std::uint32_t) override { return std::nullopt; }
};

// X11's published extents, for one window only.
class PublishingX11 : public DesktopWindows {
 public:
  std::optional<ClientWindow> client_at(std::int32_t, std::int32_t) override { return {}; }
  std::optional<ClientWindow> active_client() override { return {}; }
  std::vector<ClientWindow> clients_of(std::uint32_t) override { return {}; }
  std::optional<std::string> root_text_property(const char*) override { return "unix:bus"; }
  std::optional<FrameExtents> gtk_frame_extents(std::uint32_t window) override {
    if (window != 0x400003) return std::nullopt;
    return FrameExtents{1, 2, 3, 4};
  }
};

TEST(SourceWindows, TheShadowsOfAWindowFoundStandForItsFrameExtents) {
  SourceWindows windows(std::make_unique<TwoWindows>());
  EXPECT_FALSE(windows.gtk_frame_extents(2)) << "not before the window was found";
  const std::vector<ClientWindow> clients = windows.clients_of(100);
  ASSERT_EQ(clients.size(), 2u);
  EXPECT_EQ(clients[0].window, 2u);
  EXPECT_EQ(clients[0].root_x, 74);
  EXPECT_TRUE(clients[0].window_relative);
  EXPECT_EQ(clients[1].window, 0x400003u) << "an Xwayland window by its X11 id";
  const std::optional<FrameExtents> shadows = windows.gtk_frame_extents(2);
  ASSERT_TRUE(shadows);
  EXPECT_EQ(shadows->left, 26);
  EXPECT_EQ(shadows->bottom, 29);
  EXPECT_FALSE(windows.gtk_frame_extents(0x400003));
  EXPECT_FALSE(windows.root_text_property("AT_SPI_BUS")) << "no X server to ask";
}

TEST(SourceWindows, X11sPublishedExtentsAndRootPropertiesComeFromX11) {
  SourceWindows windows(std::make_unique<TwoWindows>(), std::make_unique<PublishingX11>());
  ASSERT_TRUE(windows.active_client());
  EXPECT_EQ(windows.active_client()->window, 2u);
  EXPECT_EQ(windows.gtk_frame_extents(2)->top, 23) << "X11 published none for it";
  EXPECT_EQ(windows.gtk_frame_extents(0x400003)->top, 3);
  EXPECT_EQ(windows.root_text_property("AT_SPI_BUS"), "unix:bus");
}

}  // namespace
}  // namespace tapdeck::atspi
