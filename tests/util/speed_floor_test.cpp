#include "util/speed_floor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qo {
namespace {

using namespace std::chrono_literals;
using Clock = SpeedWatch::Clock;

constexpr SpeedFloor kFloor{.bytes_per_second = 1000, .window = 1600ms};  // 1600 bytes in any 1.6 s
constexpr std::uint64_t kMinBytes = 1600;

// One call of the watch: when, and how many bytes had arrived by then.
struct Call {
    Clock::duration at;
    std::uint64_t received;
};

// The watch's verdict at every call of a transfer that starts at 0.
std::vector<bool> verdicts(const std::vector<Call>& calls) {
    const Clock::time_point start{};
    SpeedWatch watch(kFloor, start);
    std::vector<bool> out;
    for (const Call& call : calls) out.push_back(watch.too_slow(start + call.at, call.received));
    return out;
}

// Bytes received since the newest point of the transfer (the start or a call) at or before `when`.
std::uint64_t received_since(const std::vector<Call>& calls, std::size_t now, Clock::duration when) {
    std::uint64_t then = 0;
    for (std::size_t j = 0; j < now && calls[j].at <= when; ++j) then = calls[j].received;
    return calls[now].received - then;
}

// What the watch promises at each call, worked out from the whole history:
// - never too slow unless some earlier point at least a window back saw fewer than the floor's bytes since;
// - too slow once fewer than the floor's bytes arrived since a window, a sixteenth and the longest gap between
//   calls ago (the samples it keeps are no further apart).
void expect_the_floor_holds(const std::vector<Call>& calls, const std::string& name) {
    const std::vector<bool> cut = verdicts(calls);
    Clock::duration longest_gap{};
    for (std::size_t k = 0; k < calls.size(); ++k) {
        longest_gap = std::max(longest_gap, calls[k].at - (k ? calls[k - 1].at : Clock::duration{}));
        const Clock::duration now = calls[k].at;
        bool below_somewhere = false;  // a whole window or more ending now with too few bytes
        for (std::size_t j = 0; j <= k && !below_somewhere; ++j) {
            const Clock::duration from = j == 0 ? Clock::duration{} : calls[j - 1].at;
            const std::uint64_t before = j == 0 ? 0 : calls[j - 1].received;
            below_somewhere = from <= now - kFloor.window && calls[k].received - before < kMinBytes;
        }
        const Clock::duration reach = kFloor.window + kFloor.window / 16 + longest_gap;
        const bool surely_below = now >= reach && received_since(calls, k, now - reach) < kMinBytes;
        if (cut[k] && !below_somewhere) {
            ADD_FAILURE() << name << ": cut at call " << k << " though fast enough";
            return;  // the first wrong verdict tells enough
        }
        if (!cut[k] && surely_below) {
            ADD_FAILURE() << name << ": not cut at call " << k;
            return;
        }
    }
}

// Calls every `gap`, `bytes` more at each, for `span`.
std::vector<Call> steady(Clock::duration gap, std::uint64_t bytes, Clock::duration span,
                         std::vector<Call> before = {}) {
    Clock::duration at = before.empty() ? Clock::duration{} : before.back().at;
    std::uint64_t received = before.empty() ? 0 : before.back().received;
    while (at + gap <= span) {
        at += gap;
        received += bytes;
        before.push_back({at, received});
    }
    return before;
}

bool ever_cut(const std::vector<Call>& calls) { return std::ranges::any_of(verdicts(calls), [](bool b) { return b; }); }

// A transfer slower than the floor is cut whatever its pace, one faster than it throughout never is, however long
// it runs; a fast start buys no time once the transfer stalls.
TEST(SpeedWatch, CutsTransfersBelowTheFloorOverAnyWindowAndOnlyThose) {
    const std::vector<Call> drip = steady(100ms, 40, 20s);                 // 400 bytes/s
    const std::vector<Call> brisk = steady(50ms, 4096, 20s);               // 80 KiB/s
    const std::vector<Call> just_above = steady(800ms, 1700, 30s);         // 2125 bytes/s in lumps
    const std::vector<Call> burst_then_stall = steady(100ms, 0, 20s, {{10ms, 1'000'000}});
    const std::vector<Call> sparse_calls = steady(1s, 500, 20s);           // 500 bytes/s, called once a second
    for (const auto& [name, calls, cut] : {std::tuple{"drip", drip, true}, std::tuple{"brisk", brisk, false},
                                           std::tuple{"just above", just_above, false},
                                           std::tuple{"burst then stall", burst_then_stall, true},
                                           std::tuple{"sparse calls", sparse_calls, true}}) {
        EXPECT_EQ(ever_cut(calls), cut) << name;
        expect_the_floor_holds(calls, name);
    }
    EXPECT_FALSE(verdicts(drip)[14]) << "cut before a whole window had passed";  // at 1.5 s
}

// Random transfers whose pace wanders above and below the floor, called at uneven gaps.
TEST(SpeedWatch, AgreesWithTheFloorWorkedOutFromTheWholeHistory) {
    std::mt19937 random(20);
    for (int round = 0; round < 200; ++round) {
        std::uniform_int_distribution<int> gap_ms(1, 1 + static_cast<int>(random() % 500));
        std::vector<Call> calls;
        Clock::duration at{};
        std::uint64_t received = 0;
        double rate = 0;  // bytes per second, changed now and then
        while (at < 15s) {
            if (random() % 20 == 0) rate = static_cast<double>(random() % 3000);
            const auto gap = std::chrono::milliseconds(gap_ms(random));
            at += gap;
            received += static_cast<std::uint64_t>(rate * std::chrono::duration<double>(gap).count());
            calls.push_back({at, received});
        }
        expect_the_floor_holds(calls, "round " + std::to_string(round));
        if (HasFailure()) break;
    }
}

TEST(SpeedWatch, AFloorWithAZeroFieldIsOff) {
    for (const SpeedFloor floor : {SpeedFloor{0, 1000ms}, SpeedFloor{1000, 0ms}}) {
        SpeedWatch watch(floor, Clock::time_point{});
        EXPECT_FALSE(watch.too_slow(Clock::time_point{} + 1h, 0));
    }
}

}  // namespace
}  // namespace qo
