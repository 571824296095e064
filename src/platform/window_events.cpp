// SdlWindow's messages: SDL's events for this window (and the wake-ups and timer ticks posted to it) turned into
// the launcher's own messages, polled or waited for up to a deadline.
#include "platform/window.h"

#include <SDL2/SDL.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/window_timer_event.h"

namespace qo {

std::optional<WindowMessage> SdlWindow::take_synthesised() {
    if (synthesised_.empty()) return std::nullopt;
    WindowMessage message = synthesised_.front();
    synthesised_.pop_front();
    return message;
}

std::optional<WindowMessage> SdlWindow::poll_message() {
    if (auto message = take_synthesised()) return message;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (auto message = translate(event)) return message;
    }
    return std::nullopt;
}

std::optional<WindowMessage> SdlWindow::wait_message_until(std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    for (;;) {
        if (auto message = poll_message()) return message;
        const auto now = steady_clock::now();
        if (now >= deadline) return std::nullopt;
        const auto remaining = deadline - now;
        if (remaining >= milliseconds(1)) {
            // SDL waits in whole milliseconds: wait the whole ones, any input wakes it early.
            SDL_Event event;
            const auto ms = duration_cast<milliseconds>(remaining).count();
            if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<long long>(ms, 1'000'000)))) {
                if (auto message = translate(event)) return message;
            }
            continue;
        }
        // Less than a millisecond left: sleep to the exact deadline (steady_clock is CLOCK_MONOTONIC).
        const auto since_epoch = duration_cast<nanoseconds>(deadline.time_since_epoch()).count();
        const timespec until{static_cast<time_t>(since_epoch / 1'000'000'000), static_cast<long>(since_epoch % 1'000'000'000)};
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
}

WindowMessage SdlWindow::wait_message() {
    for (;;) {
        if (auto message = poll_message()) return *message;
        SDL_Event event;
        if (SDL_WaitEvent(&event)) {
            if (auto message = translate(event)) return *message;
        }
    }
}

SizeMessage SdlWindow::size_message() const { return SizeMessage{minimized_, width(), height()}; }

std::optional<WindowMessage> SdlWindow::translate(const SDL_Event& event) {
    if (!window_) return std::nullopt;
    const Uint32 type = event.type;
    if (type == ui_wake_event_type()) {
        if (event.user.windowID == wake_target_.number() && event.user.code == static_cast<Sint32>(WM_UI_EVENT)) {
            return UiWakeMessage{};
        }
        return std::nullopt;
    }
    if (type == window_timer_event_type()) {
        if (event.user.windowID != wake_target_.number()) return std::nullopt;
        return translate_timer(static_cast<std::uint32_t>(event.user.code));
    }
    switch (type) {
    case SDL_QUIT:  // a termination signal
        return CloseRequestMessage{};
    case SDL_WINDOWEVENT:
        if (event.window.windowID != id_) return std::nullopt;
        return translate_window_event(event);
    case SDL_MOUSEMOTION:
        if (event.motion.windowID != id_) return std::nullopt;
        return MouseMoveMessage{event.motion.x, event.motion.y};
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (event.button.windowID != id_) return std::nullopt;
        if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT) return std::nullopt;
        const MouseButton button = event.button.button == SDL_BUTTON_LEFT ? MouseButton::Left : MouseButton::Right;
        if (type == SDL_MOUSEBUTTONUP) return ButtonUpMessage{button, event.button.x, event.button.y};
        // Every second press of a series is the double click, as desktops count them.
        const bool double_click = event.button.clicks >= 2 && event.button.clicks % 2 == 0;
        return ButtonDownMessage{button, event.button.x, event.button.y, double_click};
    }
    case SDL_MOUSEWHEEL: {
        if (event.wheel.windowID != id_) return std::nullopt;
        int delta = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
        if (delta == 0) return std::nullopt;
        return WheelMessage{delta};
    }
    case SDL_KEYDOWN: {
        // Without a window manager no window has the keyboard focus and keys arrive with window id 0.
        if (event.key.windowID != id_ && event.key.windowID != 0) return std::nullopt;
        const SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_F4 && (event.key.keysym.mod & KMOD_ALT)) {
            if (event.key.repeat) return std::nullopt;
            return CloseRequestMessage{};
        }
        return KeyDownMessage{key == SDLK_ESCAPE ? Key::Escape : Key::Other, event.key.repeat != 0};
    }
    default:
        return std::nullopt;
    }
}

std::optional<WindowMessage> SdlWindow::translate_window_event(const SDL_Event& event) {
    switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        return CloseRequestMessage{};
    case SDL_WINDOWEVENT_EXPOSED:
        return PaintMessage{};
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        minimized_ = true;
        return size_message();
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
        minimized_ = false;
        return size_message();
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        surface_resized_ = true;
        return size_message();
    case SDL_WINDOWEVENT_LEAVE:
        return MouseLeaveMessage{captured_};
    // A press in the caption band went to the desktop, which moves the window now; SDL passes on neither that
    // press nor its release.
    case SDL_WINDOWEVENT_HIT_TEST:
        return std::nullopt;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
        const double scale = display_scale();
        if (std::abs(scale - scale_) <= 0.001) return std::nullopt;
        scale_ = scale;
        return ScaleChangeMessage{scale};
    }
    default:
        return std::nullopt;
    }
}

}  // namespace qo
