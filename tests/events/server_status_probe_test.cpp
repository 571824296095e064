/*
 * Tests the game-server probe: probe_game_server answers once whether an endpoint accepts a
 * connection, while server_status_probe runs on a thread of its own, sending a ServerStatus event
 * per probe and pausing between probes. Every concurrent test ends that loop by setting the shared
 * stop flag, and every wait is bounded by test::HANG_GUARD.
 */
#include "events/server_status_probe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "support/hang_guard.h"
#include "support/loopback_port.h"

namespace qo {
namespace {

using namespace std::chrono_literals;

using test::LoopbackPort;

// Waits up to timeout for one event; a timeout, or an event of another kind (consumed all the
// same), gives nullopt.
std::optional<bool> next_status(UiEventReceiver& receiver, std::chrono::milliseconds timeout) {
    auto event = receiver.receive_for(timeout);
    if (!event || !std::holds_alternative<ServerStatus>(*event)) return std::nullopt;
    return std::get<ServerStatus>(*event).online;
}

TEST(ServerStatusProbe, ReportsWhetherTheServerAcceptsConnections) {
    LoopbackPort closed;
    LoopbackPort listening;
    listening.open();
    // A LoopbackPort not yet opened refuses connections, so the closed one reads false.
    EXPECT_FALSE(probe_game_server(closed.endpoint(), test::HANG_GUARD));
    EXPECT_TRUE(probe_game_server(listening.endpoint(), test::HANG_GUARD));
    EXPECT_FALSE(probe_game_server("not an address", test::HANG_GUARD));
}

TEST(ServerStatusProbeConcurrent, ClosedPortReportsOfflineAtOnce) {
    LoopbackPort closed;
    auto channel = make_ui_event_channel();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::jthread probe(server_status_probe, ServerStatusProbe{channel.sender, closed.endpoint(), stop});
    channel.sender.channel.reset();
    EXPECT_EQ(next_status(channel.receiver, test::HANG_GUARD), false);
    // The jthread joins as it leaves scope, so the flag is set first to let the loop end.
    stop->store(true);
}

TEST(ServerStatusProbeConcurrent, StateChangeShowsAtTheNextProbe) {
    LoopbackPort port;
    auto channel = make_ui_event_channel();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    ServerStatusProbe probe{channel.sender, port.endpoint(), stop};
    // The pause between probes is pause_steps times pause_step, here 2 × 10 ms, so a probe soon
    // follows the port's opening.
    probe.pause_steps = 2;
    probe.pause_step = 10ms;
    std::jthread thread(server_status_probe, std::move(probe));
    channel.sender.channel.reset();

    EXPECT_EQ(next_status(channel.receiver, test::HANG_GUARD), false);
    port.open();
    // Probes made before the port opened may still be queued.
    EXPECT_TRUE(test::eventually([&] { return next_status(channel.receiver, test::HANG_GUARD) == true; }));
    stop->store(true);
}

TEST(ServerStatusProbeConcurrent, StopFlagEndsThePause) {
    LoopbackPort closed;
    auto channel = make_ui_event_channel();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    ServerStatusProbe probe{channel.sender, closed.endpoint(), stop};
    // A pause of ten HANG_GUARD periods: finishing within one HANG_GUARD below shows the stop flag
    // cut it short.
    probe.pause_steps = 10 * static_cast<int>(test::HANG_GUARD / probe.pause_step);  // nothing else ends it in time
    auto finished = std::async(std::launch::async, server_status_probe, std::move(probe));
    ASSERT_EQ(next_status(channel.receiver, test::HANG_GUARD), false);  // now in its pause
    stop->store(true);
    EXPECT_EQ(finished.wait_for(test::HANG_GUARD), std::future_status::ready);
}

TEST(ServerStatusProbeConcurrent, KeepsProbingAfterTheWindowIsGone) {
    LoopbackPort port;
    port.open();
    auto channel = make_ui_event_channel();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    ServerStatusProbe probe{channel.sender, port.endpoint(), stop};
    probe.pause_steps = 1;
    probe.pause_step = 5ms;
    { auto gone = std::move(channel.receiver); }
    auto finished = std::async(std::launch::async, server_status_probe, std::move(probe));
    bool kept_probing = true;
    // Each true from accept_one is one connection the probe made; the loop stops at the first
    // false.
    for (int probes = 0; probes < 3 && kept_probing; ++probes) kept_probing = port.accept_one();
    stop->store(true);
    EXPECT_TRUE(kept_probing) << "the probes stopped once the window was gone";
    EXPECT_EQ(finished.wait_for(test::HANG_GUARD), std::future_status::ready);
}

}  // namespace
}  // namespace qo
