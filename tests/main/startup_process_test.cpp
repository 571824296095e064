// The launcher executable started as a separate process from a temporary game folder.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <filesystem>
#include <optional>
#include <string>

#include "main/single_instance.h"
#include "platform/instance_window.h"
#include "platform/named_mutex.h"
#include "support/child_process.h"
#include "support/hang_guard.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_keys.h"
#include "support/virtual_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qo {
namespace {

using namespace std::chrono_literals;

// Whether a process has a handler of its own for SIGTERM (the SigCgt mask of its status).
bool catches_sigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigCgt:")) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

// What a launcher without a release key says instead of opening its window.
constexpr const char* kNoReleaseKey = "A chave de verificação das versões não está configurada.";

class LauncherProcess : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(runtime_);
        std::filesystem::copy_file(QO_DEV_EXE, exe_);
    }

    // Runs the launcher copy; without a display unless one is given, and without a release key unless asked. SDL's
    // video driver is the offscreen one unless another is given (nothing: SDL_VIDEODRIVER unset).
    std::unique_ptr<test::ChildProcess> start(std::vector<std::string> arguments = {},
                                              const std::string& display = {}, bool with_key = false,
                                              std::optional<std::string> video_driver = "offscreen") {
        test::ChildOptions options;
        options.arguments = std::move(arguments);
        options.set_env = {{"XDG_RUNTIME_DIR", runtime_.string()},
                           {"XDG_CONFIG_HOME", (scratch_ / "config").string()},
                           {"QO_DEV_UPDATE_URL", "https://127.0.0.1:9"},
                           {"QO_DEV_SITE_URL", "https://127.0.0.1:9"},
                           {"QO_DEV_GAME_SERVER", "127.0.0.1:9"}};
        if (with_key) options.set_env["QO_DEV_RELEASE_KEY"] = test::test_public_key_blob_path().string();
        options.unset_env = {"WAYLAND_DISPLAY"};
        if (video_driver) {
            options.set_env["SDL_VIDEODRIVER"] = *video_driver;
        } else {
            options.unset_env.push_back("SDL_VIDEODRIVER");
        }
        if (display.empty()) {
            options.unset_env.push_back("DISPLAY");
        } else {
            options.set_env["DISPLAY"] = display;
        }
        options.working_folder = game_.path();
        options.output_file = output_;
        auto child = std::make_unique<test::ChildProcess>(exe_, options);
        EXPECT_TRUE(child->started());
        return child;
    }

    std::string output() const { return test::read_file(output_); }

    // Holds the single-instance mutex the way a running launcher does.
    NamedMutexCreated hold_mutex() {
        NamedMutexCreated held = create_named_mutex(SINGLE_INSTANCE_MUTEX);
        EXPECT_TRUE(held.mutex && held.mutex->owned());
        return held;
    }

    test::TempDir game_;
    test::TempDir scratch_;
    std::filesystem::path runtime_ = scratch_ / "run";
    std::filesystem::path output_ = scratch_ / "output.txt";
    std::filesystem::path exe_ = game_ / "QoTarmish-dev";
    std::filesystem::path old_exe_ = game_ / "QoTarmish-dev.old";
    test::ScopedEnv env_{"XDG_RUNTIME_DIR", (scratch_ / "run").string()};
};

// The window runs (on SDL's offscreen driver here) until a termination signal closes it like the desktop's close.
TEST_F(LauncherProcess, LoneLauncherTakesTheMutexAndLetsGoAtExit) {
    auto launcher = start({}, {}, true);
    // launcher.json is written on a first start after the mutex is taken: asking for the mutex any earlier could
    // take it before the launcher does. A signal before SDL's video has put its handler in place (which turns it
    // into the desktop's close) ends the process outright.
    const std::filesystem::path config = game_ / "Data/Launcher/launcher.json";
    ASSERT_TRUE(test::eventually([&] {
        return (std::filesystem::exists(config) && catches_sigterm(launcher->pid())) || launcher->wait_for_exit(0ms);
    })) << output();
    ASSERT_FALSE(launcher->wait_for_exit(0ms).has_value()) << output();
    EXPECT_TRUE(create_named_mutex(SINGLE_INSTANCE_MUTEX).already_exists);
    launcher->request_stop();
    EXPECT_EQ(launcher->wait_for_exit(test::HANG_GUARD), 0) << output();
    EXPECT_FALSE(create_named_mutex(SINGLE_INSTANCE_MUTEX).already_exists);
}

TEST_F(LauncherProcess, WithoutAReleaseKeyTheLauncherSaysSoAndEnds) {
    auto launcher = start();
    EXPECT_EQ(launcher->wait_for_exit(test::HANG_GUARD), 1);
    EXPECT_NE(output().find(kNoReleaseKey), std::string::npos) << output();
    EXPECT_FALSE(create_named_mutex(SINGLE_INSTANCE_MUTEX).already_exists);
}

// A launcher that cannot hold its guard could run beside another on the same game folder: it says why and ends.
TEST_F(LauncherProcess, LockThatCannotBeOpenedEndsTheLauncherWithAReason) {
    std::filesystem::create_directory(runtime_ / "Global_QoOnline.Launcher.lock");
    auto launcher = start({}, {}, true);
    EXPECT_EQ(launcher->wait_for_exit(60s), 1) << output();
    EXPECT_NE(output().find("Global_QoOnline.Launcher.lock"), std::string::npos) << output();
}

// SDL would fall back to a driver that shows nothing, and the launcher would run unseen, holding the lock. An empty
// SDL_VIDEODRIVER asks for no driver at all.
TEST_F(LauncherProcess, WithoutADisplayTheLauncherSaysSoAndLetsGoOfTheLock) {
    auto launcher = start({}, {}, true, "");
    EXPECT_EQ(launcher->wait_for_exit(60s), 1) << output();
    EXPECT_NE(output().find("DISPLAY"), std::string::npos) << output();
    EXPECT_FALSE(create_named_mutex(SINGLE_INSTANCE_MUTEX).already_exists);
}

TEST_F(LauncherProcess, ModeWordWithoutItsArgumentStartsTheLauncher) {
    auto launcher = start({"--gerar-manifesto"});
    EXPECT_EQ(launcher->wait_for_exit(test::HANG_GUARD), 1);
    EXPECT_NE(output().find(kNoReleaseKey), std::string::npos);
}

TEST_F(LauncherProcess, SecondCopyLeavesQuietlyWithExitCodeZero) {
    auto held = hold_mutex();
    auto second = start({"x", "--TESTE"});
    EXPECT_EQ(second->wait_for_exit(test::HANG_GUARD), 0);
    EXPECT_EQ(output().find(kNoReleaseKey), std::string::npos);
    EXPECT_TRUE(held.mutex->owned());
}

TEST_F(LauncherProcess, RestartedLauncherWaitsForTheOldOneThenRemovesTheOldFile) {
    test::write_file(old_exe_, "executável antigo");
    auto held = hold_mutex();
    auto restarted = start();
    // Still waiting while the old process holds the mutex.
    EXPECT_FALSE(restarted->wait_for_exit(300ms).has_value());
    held.mutex->release();
    EXPECT_EQ(restarted->wait_for_exit(test::HANG_GUARD), 1);
    EXPECT_NE(output().find(kNoReleaseKey), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(old_exe_));
}

TEST_F(LauncherProcess, OldFileAloneIsRemovedByTheNextStart) {
    test::write_file(old_exe_, "executável antigo");
    auto launcher = start();
    EXPECT_EQ(launcher->wait_for_exit(test::HANG_GUARD), 1);
    EXPECT_FALSE(std::filesystem::exists(old_exe_));
}

TEST_F(LauncherProcess, SecondCopyBringsTheRunningWindowForward) {
    test::VirtualDisplay display;
    if (!display.running()) GTEST_SKIP() << "Xvfb is not available";
    Display* x = XOpenDisplay(display.name().c_str());
    ASSERT_NE(x, nullptr);
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 100, 80, 0, 0, 0);
    XClassHint hint{const_cast<char*>("qotarmish"), const_cast<char*>("QoTarmishLauncherMain")};
    XSetClassHint(x, window, &hint);
    XSync(x, False);

    auto held = hold_mutex();
    auto second = start({}, display.name());
    EXPECT_EQ(second->wait_for_exit(test::HANG_GUARD), 0);
    EXPECT_TRUE(test::eventually([&] {
        XWindowAttributes attributes{};
        XGetWindowAttributes(x, window, &attributes);
        return attributes.map_state != IsUnmapped;
    }));
    XCloseDisplay(x);
}

// The launcher on displays that do not answer: it waits a while for one that comes up late, and otherwise ends.
class LauncherDisplayXvfb : public LauncherProcess {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup-deps)";
        LauncherProcess::SetUp();
    }

    // The connection goes before the servers do: Xlib ends the process when a server drops it.
    void TearDown() override {
        if (x_) XCloseDisplay(x_);
    }

    // A display number that no server has now (private test displays use numbers below 990).
    static std::string unserved_display() {
        for (int number = 1000 + static_cast<int>(::getpid() % 4000);; number += 7) {
            const std::string n = std::to_string(number);
            if (!std::filesystem::exists("/tmp/.X11-unix/X" + n) && !std::filesystem::exists("/tmp/.X" + n + "-lock")) {
                return ":" + n;
            }
        }
    }

    // Whether a launcher window is shown on the display within the hang guard. The connection stays open for the
    // rest of the test.
    bool launcher_window_shown(const std::string& display) {
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        while (!x_ && std::chrono::steady_clock::now() < deadline) {
            x_ = XOpenDisplay(display.c_str());
            if (!x_) std::this_thread::sleep_for(20ms);
        }
        while (x_ && std::chrono::steady_clock::now() < deadline) {
            test::ScopedEnv env("DISPLAY", display);
            if (const auto window = find_window_by_class("QoTarmishLauncherMain")) {
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(x_, static_cast<Window>(window->id), &attributes) &&
                    attributes.map_state == IsViewable) {
                    return true;
                }
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    static constexpr std::chrono::seconds kHangGuard{60};
    std::optional<test::WindowTestDisplay> display_;
    std::optional<test::ChildProcess> late_server_;
    Display* x_ = nullptr;
};

TEST_F(LauncherDisplayXvfb, DisplayNobodyAnswersEndsNamingItAndTheNextStartShowsItsWindow) {
    const std::string dead = unserved_display();
    auto launcher = start({}, dead, true, std::nullopt);
    EXPECT_EQ(launcher->wait_for_exit(kHangGuard), 1) << output();
    EXPECT_NE(output().find("\"" + dead + "\""), std::string::npos) << output();
    EXPECT_FALSE(create_named_mutex(SINGLE_INSTANCE_MUTEX).already_exists);

    display_.emplace();
    if (!display_->running()) GTEST_SKIP() << "no display for the window test";
    auto next = start({}, display_->name(), true, std::nullopt);
    EXPECT_TRUE(launcher_window_shown(display_->name())) << output();
}

// A desktop still starting: its X server comes up a while after the launcher.
TEST_F(LauncherDisplayXvfb, DisplayThatComesUpLateShowsTheWindow) {
    const std::string late = unserved_display();
    auto launcher = start({}, late, true, std::nullopt);
    std::this_thread::sleep_for(2s);
    ASSERT_FALSE(launcher->wait_for_exit(0ms).has_value()) << output();
    test::ChildOptions options;
    options.arguments = {late, "-nolisten", "tcp", "-screen", "0", "640x480x24"};
    late_server_.emplace("/usr/bin/Xvfb", options);
    ASSERT_TRUE(late_server_->started());
    EXPECT_TRUE(launcher_window_shown(late)) << output();
}

}  // namespace
}  // namespace qo
