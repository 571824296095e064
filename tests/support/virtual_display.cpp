/*
 * Starts a private Xvfb on a display number nobody holds and keeps it only once its socket
 * appears. WindowTestDisplay uses the display named by QO_XVFB_DISPLAY when that is set and
 * non-empty, else one of these.
 */
#include "support/virtual_display.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/hang_guard.h"

namespace qo::test {
namespace {

const char* const kXvfb = "/usr/bin/Xvfb";

}  // namespace

VirtualDisplay::VirtualDisplay(const std::string& screen) {
    if (!std::filesystem::exists(kXvfb)) return;
    // A display number unlikely to be taken, then the next ones if it is.
    for (int number = 90 + static_cast<int>(::getpid() % 400); number < 990; number += 7) {
        const std::filesystem::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::filesystem::path lock = "/tmp/.X" + std::to_string(number) + "-lock";
        // A socket or lock file for the number means another server holds it.
        if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
        ChildOptions options;
        options.arguments = {":" + std::to_string(number), "-nolisten", "tcp", "-screen", "0", screen};
        auto server = std::make_unique<ChildProcess>(kXvfb, options);
        // If Xvfb cannot be started, no further number is tried and name_ stays empty, so
        // running() is false.
        if (!server->started()) return;
        const auto deadline = std::chrono::steady_clock::now() + HANG_GUARD;
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::filesystem::exists(socket)) {
                server_ = std::move(server);
                name_ = ":" + std::to_string(number);
                return;
            }
            if (server->wait_for_exit(std::chrono::milliseconds(20))) break;  // lost a race for the number
        }
    }
}

VirtualDisplay::~VirtualDisplay() = default;

WindowTestDisplay::WindowTestDisplay(const std::string& screen) {
    if (const char* shared = std::getenv("QO_XVFB_DISPLAY"); shared && *shared) {
        name_ = shared;
        return;
    }
    private_display_ = std::make_unique<VirtualDisplay>(screen);
    name_ = private_display_->name();
}

WindowTestDisplay::~WindowTestDisplay() = default;

}  // namespace qo::test
