/*
 * Tests finding top-level X11 windows by class name or exact title, and restoring a hidden one.
 * With DISPLAY unset, the lookups are expected to find nothing and restoring must not fail.
 * Otherwise the fixture starts a virtual display and points DISPLAY at it for the test's duration.
 * It also opens its own client connection, on which it creates unmapped windows carrying a class
 * hint and a UTF-8 _NET_WM_NAME title, for the functions under test to find.
 */
#include "platform/instance_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "support/hang_guard.h"
#include "support/scoped_env.h"
#include "support/virtual_display.h"

// X11 defines macros (None, Bool, Status) that must come after the test framework.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qo {
namespace {

// Removes a variable for the life of the object.
class UnsetEnv {
public:
    // Keeps the old value, if there was one, so that the destructor can put it back; a variable
    // that was unset stays unset afterwards.
    explicit UnsetEnv(const char* name) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        ::unsetenv(name);
    }
    ~UnsetEnv() {
        if (previous_) ::setenv(name_, previous_->c_str(), 1);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    std::optional<std::string> previous_;
};

TEST(InstanceWindow, NothingIsFoundWithoutADisplay) {
    UnsetEnv display("DISPLAY");
    EXPECT_FALSE(find_window_by_class("QoTarmishLauncherMain").has_value());
    EXPECT_FALSE(find_window_by_title("QoFenro").has_value());
    restore_and_activate(InstanceWindow{1234});  // must not fail either
}

// A client of the virtual display that owns some top-level windows.
class InstanceWindowOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // Without Xvfb the tests are skipped rather than failed; DISPLAY is changed only after
        // this check.
        if (!display_.running()) GTEST_SKIP() << "Xvfb is not available";
        // The functions under test take no display argument, so DISPLAY is what leads them to the
        // virtual display.
        env_.emplace("DISPLAY", display_.name());
        x_ = XOpenDisplay(display_.name().c_str());
        ASSERT_NE(x_, nullptr);
    }
    void TearDown() override {
        // x_ stays null when SetUp skipped before opening the connection.
        if (x_) XCloseDisplay(x_);
    }

    // An unmapped top-level window with the given class and (UTF-8) title.
    Window make_window(const char* class_name, const std::string& title) {
        // A child of the root window, so it is top-level; it stays unmapped until something maps
        // it.
        const Window w = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 100, 80, 0, 0, 0);
        // The class hint carries the instance name and the class name; lookups use the class part.
        XClassHint hint{const_cast<char*>("qotarmish"), const_cast<char*>(class_name)};
        XSetClassHint(x_, w, &hint);
        // The title is stored as 8-bit UTF8_STRING data, so a title such as "Servidor Ação" is
        // kept byte for byte.
        XChangeProperty(x_, w, XInternAtom(x_, "_NET_WM_NAME", False), XInternAtom(x_, "UTF8_STRING", False), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
        // XSync flushes the requests and waits for the server, so the window and its properties
        // exist before the code under test looks for them.
        XSync(x_, False);
        return w;
    }

    bool mapped(Window w) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(x_, w, &attributes);
        // Viewable and unviewable both count as mapped; only IsUnmapped does not.
        return attributes.map_state != IsUnmapped;
    }

    test::VirtualDisplay display_;
    std::optional<test::ScopedEnv> env_;
    Display* x_ = nullptr;
};

TEST_F(InstanceWindowOnDisplay, FindsByClassAndByExactTitle) {
    // A decoy whose title starts with "QoFenro", which is used later to show that a prefix does
    // not match.
    const Window other = make_window("OutraJanela", "QoFenro Online");
    const Window launcher = make_window("QoTarmishLauncherMain", "Servidor Ação");

    auto by_class = find_window_by_class("QoTarmishLauncherMain");
    ASSERT_TRUE(by_class.has_value());
    EXPECT_EQ(by_class->id, launcher);

    auto by_title = find_window_by_title("Servidor Ação");
    ASSERT_TRUE(by_title.has_value());
    EXPECT_EQ(by_title->id, launcher);
    EXPECT_EQ(find_window_by_title("QoFenro Online")->id, other);

    EXPECT_FALSE(find_window_by_title("QoFenro").has_value());  // a prefix is not the title
    // Class matching is case-sensitive: the lower-cased class finds nothing.
    EXPECT_FALSE(find_window_by_class("qotarmishlaunchermain").has_value());
}

TEST_F(InstanceWindowOnDisplay, RestoreMapsAHiddenWindow) {
    const Window launcher = make_window("QoTarmishLauncherMain", "QoFenro");
    ASSERT_FALSE(mapped(launcher));
    restore_and_activate(InstanceWindow{launcher});
    // Mapping can take effect after the call returns, so the state is polled within the hang guard
    // instead of being checked once.
    EXPECT_TRUE(test::eventually([&] { return mapped(launcher); }));
}

}  // namespace
}  // namespace qo
