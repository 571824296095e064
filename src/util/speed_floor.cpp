/*
 * Turns a SpeedFloor into a byte quota per window and keeps timed samples of the received count,
 * so too_slow can compare the bytes since the oldest window-old sample with that quota.
 */
#include "util/speed_floor.h"

namespace qo {

// With the defaults, min_bytes_ is 1024 × 120000 / 1000 = 122880 bytes per window.
SpeedWatch::SpeedWatch(const SpeedFloor& floor, Clock::time_point start)
    : window_(floor.window),
      min_bytes_(floor.bytes_per_second * static_cast<std::uint64_t>(floor.window.count()) / 1000),
      enabled_(floor.bytes_per_second > 0 && floor.window.count() > 0) {
    samples_.push_back({start, 0});
}

bool SpeedWatch::too_slow(Clock::time_point now, std::uint64_t received) {
    if (!enabled_) return false;
    if (now - samples_.back().time >= window_ / SAMPLES_PER_WINDOW) samples_.push_back({now, received});
    while (samples_.size() > 1 && samples_[1].time <= now - window_) samples_.pop_front();
    const Sample& oldest = samples_.front();
    // Before a whole window has passed since start, the oldest sample is younger than the window,
    // so nothing fails yet.
    return oldest.time <= now - window_ && received - oldest.received < min_bytes_;
}

}  // namespace qo
