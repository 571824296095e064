#pragma once
// The slowest transfer an agent puts up with, and the watch that applies it to one request.
#include <chrono>
#include <cstdint>
#include <deque>

namespace qo {

// A transfer that receives fewer than `bytes_per_second` on average over any `window` (counted from the start of
// the request) ends like a time-out. A trickling server must not hold a request open for days. Zero in either
// field turns the floor off.
struct SpeedFloor {
    std::uint64_t bytes_per_second = 1024;
    std::chrono::milliseconds window{120'000};
};

// Watches the floor for one request: bytes received (head and body) sampled over time, compared with the floor
// over the last window. Time comes from the caller, so the watch is the same arithmetic at any speed.
class SpeedWatch {
public:
    using Clock = std::chrono::steady_clock;

    SpeedWatch(const SpeedFloor& floor, Clock::time_point start);

    // True when fewer than the floor's bytes arrived in the window that ends now (`received` is the count so
    // far). The window is measured from the newest sample at least a window old, so it is never shorter than
    // the floor's: a transfer that fails here averaged below the floor over a whole window. Samples are kept
    // a sixteenth of a window apart, so a transfer that has received nothing for a window and a sixteenth
    // (between two calls) fails.
    bool too_slow(Clock::time_point now, std::uint64_t received);

private:
    static constexpr int SAMPLES_PER_WINDOW = 16;
    struct Sample {
        Clock::time_point time;
        std::uint64_t received;
    };
    std::chrono::milliseconds window_;
    std::uint64_t min_bytes_;
    bool enabled_;
    std::deque<Sample> samples_;
};

}  // namespace qo
