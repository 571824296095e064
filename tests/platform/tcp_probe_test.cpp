/*
 * Tests turning "host:port" text into TCP addresses and a connect probe with a time limit.
 * resolve_tcp_endpoint gives a list of addresses, and each one can be passed to
 * tcp_connect_within. A LoopbackPort gives a loopback endpoint that accepts connections once
 * opened and refuses them otherwise.
 */
#include "platform/tcp_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/hang_guard.h"
#include "support/loopback_port.h"

namespace qo {
namespace {

using namespace std::chrono_literals;

using test::LoopbackPort;

TEST(TcpProbe, ResolvesLiteralsAndNames) {
    // An IPv4 literal gives exactly one address; a name such as localhost may give several.
    EXPECT_EQ(resolve_tcp_endpoint("127.0.0.1:44409").size(), 1u);
    EXPECT_FALSE(resolve_tcp_endpoint("localhost:44409").empty());
    EXPECT_FALSE(resolve_tcp_endpoint("[::1]:44409").empty());
}

TEST(TcpProbe, MalformedEndpointsResolveToNothing) {
    // Each text breaks one rule in turn: no port, an empty port, an empty host, port 0, a port
    // above 65535, a non-digit in the port, an IPv6 literal without brackets, and a bracketed host
    // with no colon before the port.
    for (const char* text : {"127.0.0.1", "127.0.0.1:", ":44409", "127.0.0.1:0", "127.0.0.1:65536",
                             "127.0.0.1:44a09", "::1:44409", "[::1]44409"}) {
        EXPECT_TRUE(resolve_tcp_endpoint(text).empty()) << text;
    }
}

TEST(TcpProbe, ListeningPortAcceptsAndClosedPortRefuses) {
    LoopbackPort listening;
    listening.open();
    LoopbackPort closed;
    const auto open_addresses = resolve_tcp_endpoint(listening.endpoint());
    const auto closed_addresses = resolve_tcp_endpoint(closed.endpoint());
    ASSERT_EQ(open_addresses.size(), 1u);
    ASSERT_EQ(closed_addresses.size(), 1u);
    EXPECT_TRUE(tcp_connect_within(open_addresses[0], test::HANG_GUARD));

    // A refusal is an answer: the probe never waits its time-out out for it.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(tcp_connect_within(closed_addresses[0], test::HANG_GUARD));
    // The refusal must come back before the hang guard ends, so it cannot be a time-out in
    // disguise.
    EXPECT_LT(std::chrono::steady_clock::now() - started, test::HANG_GUARD);
}

// A default TcpAddress holds nothing to connect to; the probe must return false.
TEST(TcpProbe, EmptyAddressNeverConnects) { EXPECT_FALSE(tcp_connect_within(TcpAddress{}, 100ms)); }

}  // namespace
}  // namespace qo
