#pragma once
// The event type of the window's timer ticks: posted by its timers (window_timers.cpp) from SDL's timer thread,
// read among its other events (window_events.cpp). Registered with SDL once per process, on the first call.
#include <cstdint>

namespace qo {

std::uint32_t window_timer_event_type();

}  // namespace qo
