#include "platform/video_start.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace qo {
namespace {

// How often a display that does not answer is asked again.
constexpr std::chrono::milliseconds kDisplayRetryInterval{200};

std::string_view env_text(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

// SDL wakes a waiting window from other threads by sending the X window an event on a second connection. A
// wake-up that races the window's destruction fails with BadWindow, and Xlib's default handler ends the process
// for it. A window that is gone is no reason to end: such errors are let pass, every other error goes on to the
// handler the process had before the window layer first started SDL's video (Xlib's own, which ends it).
//
// SDL puts a handler of its own in front at each start of its video and, when the video stops, puts back the
// one it found before closing its connections, which reads the errors still on their way. So this handler goes
// in front both before each start (SDL then keeps it and puts it back at the stop) and after (in front of SDL's,
// which would chain back to this one: SDL's handler is never chained to).
std::atomic<XErrorHandler> handler_before_video{nullptr};

int let_vanished_windows_pass(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow) return 0;
    const XErrorHandler next = handler_before_video.load();
    return next ? next(display, error) : 0;
}

void put_x_error_handler_in_front() {
    const XErrorHandler previous = XSetErrorHandler(let_vanished_windows_pass);
    XErrorHandler none = nullptr;
    if (previous != let_vanished_windows_pass) handler_before_video.compare_exchange_strong(none, previous);
}

void set_window_hints() {
    // The back buffer is the plain window surface (shared-memory images on X11), never a GPU texture behind it,
    // which would also recreate the X window and lose its class.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The click that brings the window to the front is also a click on what lies under it.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Closing the window is the launcher's decision (a close request), not SDL's.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A launcher must not switch off the desktop's compositor.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Nor keep the screen from blanking: it stays open for hours beside the game (SDL's own default holds the
    // screen saver off while its video runs).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
}

// One start of SDL's video and timers, with the handler above in front on X11.
bool start_video_once() {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && running_on_x11()) put_x_error_handler_in_front();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) return false;
    if (std::string_view(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") == "x11") {
        XSetErrorHandler(let_vanished_windows_pass);
    }
    return true;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Names the displays looked for, as the player would set them.
std::string displays_named(std::string_view x_display, std::string_view wayland_display) {
    if (!x_display.empty() && !wayland_display.empty()) {
        return "as telas " + quoted(x_display) + " (X11) e " + quoted(wayland_display) + " (Wayland) não responderam";
    }
    return "a tela " + quoted(x_display.empty() ? wayland_display : x_display) + " não respondeu";
}

std::string video_failure_text(std::string_view asked, std::string_view x_display, std::string_view wayland_display,
                               const char* sdl_error) {
    const std::string detail = sdl_error && *sdl_error ? std::string(" (") + sdl_error + ")" : std::string();
    if (!asked.empty()) {
        return "Não foi possível abrir a janela do launcher: o vídeo pedido em SDL_VIDEODRIVER (" +
               std::string(asked) + ") não iniciou" + detail + ".";
    }
    return "Não foi possível abrir a janela do launcher: " + displays_named(x_display, wayland_display) + detail +
           ".";
}

}  // namespace

std::string video_drivers_to_try(std::string_view asked, std::string_view x_display,
                                 std::string_view wayland_display) {
    if (!asked.empty()) return std::string(asked);
    std::string drivers;
    if (!x_display.empty()) drivers = "x11";
    if (!wayland_display.empty()) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

bool running_on_x11() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && std::string_view(driver) == "x11";
    }
    // Before SDL picks a driver: X11 unless another one is asked for, when a display is there.
    const std::string_view asked = env_text("SDL_VIDEODRIVER");
    return (asked.empty() || asked == "x11") && !env_text("DISPLAY").empty();
}

SdlTimersFirst::SdlTimersFirst() : started_(SDL_InitSubSystem(SDL_INIT_TIMER) == 0) {}

SdlTimersFirst::~SdlTimersFirst() {
    if (started_) SDL_QuitSubSystem(SDL_INIT_TIMER);
}

std::expected<void, std::string> start_video(std::chrono::milliseconds patience) {
    const std::string_view asked = env_text("SDL_VIDEODRIVER");
    const std::string_view x_display = env_text("DISPLAY");
    const std::string_view wayland_display = env_text("WAYLAND_DISPLAY");
    const std::string drivers = video_drivers_to_try(asked, x_display, wayland_display);
    if (drivers.empty()) {
        return std::unexpected(std::string(
            "Não há tela para abrir a janela do launcher: a variável DISPLAY não está definida."));
    }
    set_window_hints();
    // Above the variable too: an empty SDL_VIDEODRIVER would otherwise let SDL try every driver it has.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    const bool display_named = !x_display.empty() || !wayland_display.empty();
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (start_video_once()) return {};
        if (!display_named || std::chrono::steady_clock::now() >= deadline) {
            return std::unexpected(video_failure_text(asked, x_display, wayland_display, SDL_GetError()));
        }
        std::this_thread::sleep_for(kDisplayRetryInterval);
    }
}

void stop_video() { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER); }

VideoStart::VideoStart(std::chrono::milliseconds patience) : started_(start_video(patience)) {}

VideoStart::~VideoStart() {
    if (started_) stop_video();
}

}  // namespace qo
