// The executable's message-box mode on a real X server (Xvfb): any argument list shows a box on the screen or
// prints the mode's usage, never ends in an X error, and the box (with the fork SDL shows it from) ends with the
// process it belongs to, however that one ends.
//
// scripts/test runs these cases one at a time against its own Xvfb (QO_XVFB_DISPLAY); run alone, each case
// starts a private one.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/instance_window.h"
#include "support/child_process.h"
#include "support/hang_guard.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/virtual_display.h"

// X11 defines macros (None, Bool, Status) that must come after the test framework.
#include <X11/Xlib.h>

namespace qo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every wait below ends as soon as what it waits for is seen; the hang guard only ends a hang.
using test::eventually;
using test::HANG_GUARD;

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Every process whose command line holds `marker` (each box of a case carries a caption of its own) is killed,
// so that a box left over by a failing case cannot stay on a shared display.
void kill_processes_marked(const std::string& marker) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string command_line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (command_line.find(marker) != std::string::npos) ::kill(std::stoi(name), SIGKILL);
    }
}

std::string repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

class MessageBoxModeXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_.running()) GTEST_SKIP() << "Xvfb is not available";
        display_env_.emplace("DISPLAY", display_.name());
        x_ = XOpenDisplay(display_.name().c_str());
        ASSERT_NE(x_, nullptr);
        XSetErrorHandler(ignore_x_error);
    }

    void TearDown() override {
        for (const std::string& caption : captions_) kill_processes_marked(caption);
        if (x_) XCloseDisplay(x_);
    }

    // A caption no other box of the run carries.
    std::string caption(const std::string& what) {
        captions_.push_back("Caixa de teste " + std::to_string(::getpid()) + " " + what);
        return captions_.back();
    }

    test::ChildOptions options(std::vector<std::string> arguments) {
        test::ChildOptions options;
        options.arguments = std::move(arguments);
        options.set_env = {{"DISPLAY", display_.name()}, {"SDL_VIDEODRIVER", "x11"}};
        options.unset_env = {"WAYLAND_DISPLAY"};
        options.output_file = scratch_ / "output.txt";
        return options;
    }

    // The box's window: SDL gives it the caption as its title.
    std::optional<InstanceWindow> box(const std::string& caption) { return find_window_by_title(caption); }

    bool on_screen(InstanceWindow window) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(x_, static_cast<Window>(window.id), &attributes)) return false;
        const Screen* screen = DefaultScreenOfDisplay(x_);
        return attributes.map_state == IsViewable && attributes.x >= 0 && attributes.y >= 0 &&
               attributes.x + attributes.width <= WidthOfScreen(screen) &&
               attributes.y + attributes.height <= HeightOfScreen(screen);
    }

    // A window id that named a window a moment ago.
    std::uint64_t window_that_has_gone() {
        const Window window = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow(x_, window);
        XSync(x_, False);
        return window;
    }

    test::WindowTestDisplay display_;
    std::optional<test::ScopedEnv> display_env_;  // for the search of the box's window
    Display* x_ = nullptr;
    test::TempDir scratch_;
    std::vector<std::string> captions_;
};

TEST_F(MessageBoxModeXvfb, AnyTextOrWindowIdShowsABoxOnTheScreenInsteadOfAnXError) {
    struct Case {
        const char* name;
        std::uint64_t window;
        std::string text;
    };
    const Case cases[] = {
        {"a window id that names no window", window_that_has_gone(), "Não foi possível abrir o jogo."},
        {"131,000 characters on one line", 0, std::string(131'000, 'a')},
        {"21,000 lines", 0, repeat("linha\n", 21'000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string title = caption(c.name);
        test::ChildProcess shown(QO_DEV_EXE,
                                 options({"--caixa-de-mensagem", std::to_string(c.window), "erro", title, c.text}));
        std::optional<InstanceWindow> window;
        ASSERT_TRUE(eventually([&] { return (window = box(title)) || shown.wait_for_exit(0ms); }));
        ASSERT_TRUE(window) << "no box; the mode ended with " << shown.wait_for_exit(0ms).value_or(-1) << ": "
                            << test::read_file(scratch_ / "output.txt").substr(0, 500);
        EXPECT_TRUE(on_screen(*window)) << "the box lies (partly) off the screen";
        EXPECT_FALSE(shown.wait_for_exit(0ms)) << "the box ended by itself";
        // Ending the box's process takes its window away (SDL shows it from a fork of that process).
        shown.request_stop();
        EXPECT_TRUE(shown.wait_for_exit(HANG_GUARD));
        EXPECT_TRUE(eventually([&] { return !box(title); })) << "the box outlived its process";
    }
}

TEST_F(MessageBoxModeXvfb, AWrongArgumentListPrintsTheUsageAndFails) {
    const std::vector<std::vector<std::string>> lists = {
        {},
        {"0", "erro", "título"},
        {"x", "erro", "título", "texto"},
        {"-1", "erro", "título", "texto"},
        {"0", "aviso", "título", "texto"},
        {"0", "erro", "título", "texto", "0"},
        {"0", "erro", "título", "texto", "1", "mais"},
    };
    for (std::vector<std::string> arguments : lists) {
        arguments.insert(arguments.begin(), "--caixa-de-mensagem");
        SCOPED_TRACE(::testing::PrintToString(arguments));
        test::ChildProcess mode(QO_DEV_EXE, options(arguments));
        EXPECT_EQ(mode.wait_for_exit(HANG_GUARD), 2);
        EXPECT_TRUE(test::read_file(scratch_ / "output.txt").starts_with("Uso: ")) << "the usage was not printed";
    }
}

// A shell stands for the launcher: it starts the box as its child, naming itself as the box's parent, and writes
// down the box process's id.
TEST_F(MessageBoxModeXvfb, TheBoxEndsWithItsParentAndWithItsOwnProcessHoweverThoseEnd) {
    for (const bool kill_the_parent : {true, false}) {
        SCOPED_TRACE(kill_the_parent ? "the parent is killed" : "the box's process is killed");
        const std::string title = caption(kill_the_parent ? "pai" : "processo");
        const fs::path box_pid_file = scratch_ / "box.pid";
        fs::remove(box_pid_file);
        test::ChildProcess parent("/bin/sh", options({"-c",
                                                      "\"$0\" --caixa-de-mensagem 0 info \"$1\" texto $$ & "
                                                      "echo $! > \"$2\"; wait",
                                                      QO_DEV_EXE, title, box_pid_file.string()}));
        ASSERT_TRUE(eventually([&] { return box(title).has_value(); })) << "no box";
        const std::string box_pid = test::read_file(box_pid_file);
        ASSERT_FALSE(box_pid.empty());
        if (kill_the_parent) {
            parent.kill_now();
        } else {
            ::kill(std::stoi(box_pid), SIGKILL);
        }
        EXPECT_TRUE(eventually([&] { return !box(title); }));
    }
}

}  // namespace
}  // namespace qo
