// The display hold on a private X server that nobody else uses: the server resets itself when its last client
// leaves, which drops its root window's properties, and the hold keeps that from happening between two clients.
#include <gtest/gtest.h>

#include <string>

#include "platform/display_scale.h"
#include "platform/video_start.h"
#include "support/scoped_env.h"
#include "support/virtual_display.h"

// Xlib's macros (None, Bool, ...) come after every other header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qo {
namespace {

// A client that comes, sets the resources and leaves.
void set_resources_and_leave(const std::string& text) {
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    XChangeProperty(x, DefaultRootWindow(x), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    XCloseDisplay(x);
}

TEST(DisplayHoldXvfb, ALoneServerDoesNotResetBetweenTwoClients) {
    test::VirtualDisplay server;
    if (!server.running()) GTEST_SKIP() << "Xvfb is not available";
    test::ScopedEnv display("DISPLAY", server.name());
    test::ScopedEnv driver("SDL_VIDEODRIVER", "x11");

    const DisplayHold hold;
    ASSERT_TRUE(hold.holding());
    ASSERT_NO_FATAL_FAILURE(set_resources_and_leave("Xft.dpi:\t192\n"));
    // Without the hold, the client above was the server's last: it would be resetting now, and this read would
    // be dropped or find the resources gone.
    const auto resources = read_x_resources();
    ASSERT_TRUE(resources.has_value());
    EXPECT_EQ(scale_from_resources(*resources), 2.0);
}

TEST(DisplayHold, HoldsNothingOffX11) {
    test::ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    EXPECT_FALSE(DisplayHold().holding());
}

}  // namespace
}  // namespace qo
