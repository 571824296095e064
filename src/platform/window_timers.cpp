// SdlWindow's timers: SDL timers that post a tick to the window's queue, matched back to the caller's id by a
// token, so a tick of a timer killed or replaced since is dropped.
#include "platform/window.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/window_timer_event.h"

namespace qo {

std::uint32_t window_timer_event_type() {
    static const std::uint32_t type = SDL_RegisterEvents(1);
    return type;
}

namespace {

// Runs on SDL's timer thread: it only posts. The parameter packs the window's wake-up number (high half) and the
// timer's token (low half); a token that no longer names a live timer is dropped on the window thread.
Uint32 post_timer_message(Uint32 interval, void* param) {
    const auto packed = reinterpret_cast<std::uintptr_t>(param);
    post_window_event(window_timer_event_type(),
                      UiWakeTarget(static_cast<std::uint32_t>(static_cast<std::uint64_t>(packed) >> 32)),
                      static_cast<std::int32_t>(packed & 0xFFFFFFFFu));
    return interval;
}

void* pack_timer(UiWakeTarget target, std::uint32_t token) {
    return reinterpret_cast<void*>(
        static_cast<std::uintptr_t>((static_cast<std::uint64_t>(target.number()) << 32) | token));
}

}  // namespace

void SdlWindow::set_timer(std::uint32_t id, std::uint32_t interval_ms) {
    if (!window_) return;
    kill_timer(id);
    const std::uint32_t token = next_timer_token_++;
    if (next_timer_token_ == 0) next_timer_token_ = 1;
    const SDL_TimerID sdl_id = SDL_AddTimer(std::max<std::uint32_t>(interval_ms, 1), post_timer_message,
                                            pack_timer(wake_target_, token));
    if (sdl_id != 0) timers_[id] = Timer{sdl_id, token};
}

void SdlWindow::kill_timer(std::uint32_t id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    SDL_RemoveTimer(found->second.sdl_id);
    timers_.erase(found);  // a message already posted carries a token that no longer matches
}

void SdlWindow::remove_timers() {
    for (const auto& [id, timer] : timers_) SDL_RemoveTimer(timer.sdl_id);
    timers_.clear();
}

std::optional<WindowMessage> SdlWindow::translate_timer(std::uint32_t token) const {
    for (const auto& [id, timer] : timers_) {
        if (timer.token == token) return TimerMessage{id};
    }
    return std::nullopt;  // killed or replaced since it was posted
}

}  // namespace qo
