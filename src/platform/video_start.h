#pragma once
// Starting SDL's video on a display the player can see. SDL on its own falls back to a driver that shows nothing
// (offscreen) when no display answers: a launcher would then run unseen, holding the single-instance lock, and
// every later start would find it and leave. So SDL is only given the real display drivers the environment names
// (X11 for DISPLAY, Wayland for WAYLAND_DISPLAY), unless SDL_VIDEODRIVER asks for others; a display that does not
// answer yet (a desktop still starting, an X server resetting after its last client left) is asked again for a
// while, and a start that finds none says which display it looked for.
#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace qo {

// How long a named display that does not answer is asked again before the start gives up.
inline constexpr std::chrono::milliseconds DISPLAY_PATIENCE{10000};

// The SDL_VIDEODRIVER value to start SDL with: what the variable asks for when it is set and not empty, else the
// real displays named (x11, then wayland); empty when there is none.
std::string video_drivers_to_try(std::string_view asked, std::string_view x_display, std::string_view wayland_display);

// Whether the window layer runs (or, before SDL's video has started, will run) on X11.
bool running_on_x11();

// SDL's timers, started before the launcher starts threads of its own. The first start of any SDL part also looks
// for the desktop's session bus, and where none is known libdbus forks a helper to find one and waits for its
// answer. A fork while other threads run hands the helper their locks in whatever state they were in; started
// first, the look-up forks a process that has one thread.
class SdlTimersFirst {
public:
    SdlTimersFirst();
    ~SdlTimersFirst();
    SdlTimersFirst(const SdlTimersFirst&) = delete;
    SdlTimersFirst& operator=(const SdlTimersFirst&) = delete;

private:
    bool started_ = false;
};

// Starts SDL's video and timers (see the top of this file), asking a named display again until `patience` has
// passed. Every successful start is ended by stop_video. The error is ready to show and names the display.
std::expected<void, std::string> start_video(std::chrono::milliseconds patience);
void stop_video();

// SDL's video (and timers) started ahead of the window, on the thread the window will live on: connecting to the
// display takes a while, which the caller spends on other work. A window created meanwhile shares the start; the
// subsystems stop once both have let go.
class VideoStart {
public:
    explicit VideoStart(std::chrono::milliseconds patience = DISPLAY_PATIENCE);
    ~VideoStart();
    VideoStart(const VideoStart&) = delete;
    VideoStart& operator=(const VideoStart&) = delete;

    // Why the video could not start; nothing when it did.
    const std::expected<void, std::string>& result() const { return started_; }

private:
    std::expected<void, std::string> started_;
};

}  // namespace qo
