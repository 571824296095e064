#pragma once
// Waking the window thread from any other thread.
//
// A background thread that has queued something for the window posts a wake-up carrying WM_UI_EVENT to the
// window's event queue; the window thread sees it among its input events and drains what was queued. Posting is
// thread-safe. The window is named by an opaque target that the window layer hands out; the null target names
// no window, and posting to it fails (what was queued stays queued for the next wake-up).
#include <cstddef>
#include <cstdint>

namespace qo {

// The message kind of a wake-up (WM_APP + 1), carried by every posted wake-up.
inline constexpr std::uint32_t WM_UI_EVENT = 0x8001;

// The window to wake, named by a number the window layer takes from new_ui_wake_target() for each window it
// makes; the default value is the null target.
class UiWakeTarget {
public:
    constexpr UiWakeTarget() = default;
    constexpr explicit UiWakeTarget(std::uint32_t number) : number_(number) {}

    constexpr std::uint32_t number() const { return number_; }
    constexpr bool is_null() const { return number_ == 0; }
    friend constexpr bool operator==(UiWakeTarget, UiWakeTarget) = default;

private:
    std::uint32_t number_ = 0;
};

// A target that no earlier call in this process returned. Not SDL's window id: SDL numbers its windows from 1
// again each time its video starts, so a new window would share the number of a closed one and its posts would
// be dropped as that one's.
UiWakeTarget new_ui_wake_target();

// Posts one WM_UI_EVENT wake-up to the target's window. True when it was posted; false for the null target or
// when the event queue refuses it (not started, full).
bool post_ui_wake(UiWakeTarget target);

// The event type that wake-ups carry in the window layer's event queue (registered once per process).
std::uint32_t ui_wake_event_type();

// Starts the event queue on its own, for programs and tests that wake without a window. Safe to call again.
bool start_ui_wake_queue();

// Takes every pending wake-up off the event queue and returns how many there were for the target.
std::size_t take_pending_ui_wakes(UiWakeTarget target);

// ---- the window layer's side ----

// Posts an event of the given type and code for the target from any thread, as post_ui_wake does (the target's
// number goes in the event's window id). Dropped (false) once the target was closed for posts.
bool post_window_event(std::uint32_t type, UiWakeTarget target, std::int32_t code);

// From now on every post to the target is dropped. Returns once no post is on its way (to any window), so the
// window can be destroyed: SDL wakes a waiting window by sending its X window an event from the posting thread,
// which must neither race the destruction nor reach X once the window is gone.
void close_window_for_posts(UiWakeTarget target);

}  // namespace qo
