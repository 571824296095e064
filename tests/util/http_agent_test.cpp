/*
 * Tests HttpAgent against a local HTTPS test server. Each fixture test sets bodies, replies,
 * redirects or faults on server paths, builds an agent that trusts the test CA, fetches a URL, and
 * checks what the head and chunk handlers saw or what get_body returned. fetch and Received record
 * every handler call, so tests can check that exactly one head arrives before any chunk, that
 * chunks stay bounded, and what the outcome was. The trust tests read tls_trust_counters before
 * and after creating agents to show that agents with the same CA file share one parsed store. The
 * free-standing tests cover failed creation, Content-Length parsing and agents on parallel
 * threads.
 */
#include "util/http_agent.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/https_server.h"
#include "support/temp_dir.h"
#include "util/error_detail.h"
#include "util/tls_trust.h"

namespace qo {
namespace {

using test::HttpFault;
using test::HttpReply;
using test::HttpsServer;

// Deterministic lowercase filler, so a dropped or reordered chunk shows up as a byte mismatch. The
// i / 251 term moves the 26-letter cycle on by one every 251 bytes. For example, i = 1 gives 7 %
// 26 = 7, which is 'h', and i = 251 gives (1757 + 1) % 26 = 16, which is 'q'.
std::string pattern_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

// The 120 s defaults keep a loaded test machine from failing tests through time-outs.
// StalledBodyTimesOut passes a short io_timeout instead.
HttpAgentOptions trusting_options(std::chrono::seconds io_timeout = std::chrono::seconds(120)) {
    HttpAgentOptions options;
    options.connect_timeout = std::chrono::seconds(120);
    options.io_timeout = io_timeout;
    options.user_agent = "QoTarmishLauncher/9.9";
    // Without this file the agent rejects the test server's certificate, as
    // CertificateOfAnUnknownAuthorityIsRejected shows.
    options.extra_ca_file = HttpsServer::ca_file().string();
    return options;
}

// Options trusting a copy of the test CA written into `dir` under a new name: a trust no other test has built.
HttpAgentOptions options_with_a_new_trust(const test::TempDir& dir) {
    // The copy must exist before HttpAgent::create runs, because creation reads the CA file.
    test::write_file(dir / "ca.pem", test::read_file(HttpsServer::ca_file()));
    HttpAgentOptions options = trusting_options();
    options.extra_ca_file = (dir / "ca.pem").string();
    return options;
}

HttpAgent make_agent(const HttpAgentOptions& options = trusting_options()) {
    auto agent = HttpAgent::create(options);
    // EXPECT rather than ASSERT, because this helper returns a value; a failed creation is
    // reported with the agent's error text.
    EXPECT_TRUE(agent.has_value()) << agent.error();
    return std::move(*agent);
}

// What one GET delivered to the handlers.
struct Received {
    // Every head handler call is kept, so a test can tell one head from none or several.
    std::vector<HttpResponseHead> heads;
    std::string body;
    // Compared with HTTP_CHUNK_MAX to show that the agent splits a large body into bounded pieces.
    std::size_t largest_chunk = 0;
    // Holds either the agent's outcome (status and stopped) or its error text.
    std::expected<HttpOutcome, std::string> outcome;
};

// Both handlers return proceed, so the transfer runs to its end unless the agent itself fails.
Received fetch(HttpAgent& agent, const std::string& url) {
    Received got;
    got.outcome = agent.get(
        url,
        [&](const HttpResponseHead& head) {
            got.heads.push_back(head);
            return HttpFlow::proceed;
        },
        [&](std::string_view chunk) {
            // The chunk handler checks the ordering rule, which is that the head handler ran
            // exactly once before any chunk.
            EXPECT_EQ(got.heads.size(), 1u) << "the head comes before the body";
            got.body.append(chunk);
            got.largest_chunk = std::max(got.largest_chunk, chunk.size());
            return HttpFlow::proceed;
        });
    return got;
}

class HttpAgentTest : public ::testing::Test {
protected:
    HttpsServer server;
};

TEST_F(HttpAgentTest, StreamsABodyInBoundedChunksAfterTheHead) {
    const std::string body = pattern_bytes(300'000);
    server.set_body("/big.bin", body);
    HttpAgent agent = make_agent();

    // The query is added to show that it does not stop the path from matching the body set for it.
    Received got = fetch(agent, server.url("/big.bin?h=abc"));

    ASSERT_TRUE(got.outcome.has_value()) << got.outcome.error();
    EXPECT_EQ(got.outcome->status, 200);
    EXPECT_FALSE(got.outcome->stopped);
    ASSERT_EQ(got.heads.size(), 1u);
    EXPECT_EQ(got.heads[0].status, 200);
    // content_length is the header text as sent, not a number.
    EXPECT_EQ(got.heads[0].content_length, "300000");
    EXPECT_EQ(got.body, body);
    EXPECT_LE(got.largest_chunk, HTTP_CHUNK_MAX);
}

TEST_F(HttpAgentTest, EmptyBodyStillDeliversTheHead) {
    server.set_body("/empty", "");
    HttpAgent agent = make_agent();

    Received got = fetch(agent, server.url("/empty"));

    ASSERT_TRUE(got.outcome.has_value()) << got.outcome.error();
    ASSERT_EQ(got.heads.size(), 1u);
    EXPECT_EQ(got.heads[0].content_length, "0");
    EXPECT_TRUE(got.body.empty());
}

TEST_F(HttpAgentTest, ContentLengthIsPassedAsSentOrAbsent) {
    server.set_body("/plus", "hello");
    // The head keeps the "+5" text unchanged, even though parse_content_length would read it as 5.
    server.set_fault("/plus", HttpFault{.content_length = "+5"});
    server.set_body("/none", "hello, no length");
    server.set_fault("/none", HttpFault{.no_content_length = true});
    HttpAgent agent = make_agent();

    Received plus = fetch(agent, server.url("/plus"));
    ASSERT_TRUE(plus.outcome.has_value()) << plus.outcome.error();
    EXPECT_EQ(plus.heads.at(0).content_length, "+5");
    EXPECT_EQ(plus.body, "hello");

    Received none = fetch(agent, server.url("/none"));
    ASSERT_TRUE(none.outcome.has_value()) << none.outcome.error();
    // With no Content-Length header the head carries nullopt, and the whole body still arrives.
    EXPECT_EQ(none.heads.at(0).content_length, std::nullopt);
    EXPECT_EQ(none.body, "hello, no length");
}

TEST_F(HttpAgentTest, ErrorStatusesDeliverNoBody) {
    server.set_reply("/missing", HttpReply{.status = 404, .body = "not here"});
    server.set_reply("/broken", HttpReply{.status = 503, .body = "down"});
    HttpAgent agent = make_agent();

    // For 404 and 503 the outcome carries the status, and neither handler is called.
    for (auto [path, status] : {std::pair{"/missing", 404}, std::pair{"/broken", 503}}) {
        Received got = fetch(agent, server.url(path));
        ASSERT_TRUE(got.outcome.has_value()) << got.outcome.error();
        EXPECT_EQ(got.outcome->status, status);
        EXPECT_TRUE(got.outcome->is_error_status());
        EXPECT_TRUE(got.heads.empty());
        EXPECT_TRUE(got.body.empty());
    }
    // get_body likewise reports an error status as a result with empty bytes, not as an error
    // text.
    auto body = agent.get_body(server.url("/missing"), 1000);
    ASSERT_TRUE(body.has_value()) << body.error();
    EXPECT_EQ(body->status, 404);
    EXPECT_TRUE(body->bytes.empty());
    EXPECT_EQ(http_status_error_text(404), "o servidor respondeu 404");

    // The agent stays usable after an answer it cut off.
    server.set_body("/ok", "fine");
    EXPECT_EQ(fetch(agent, server.url("/ok")).body, "fine");
}

// Starting at /hop2 takes five redirects (hop2 through hop6) to reach /end, and starting at /hop1
// takes six. Alternating 302 and 301 covers both codes.
TEST_F(HttpAgentTest, FollowsFiveRedirectsButNotSix) {
    // /hop1 -> /hop2 -> ... -> /hop6 -> /end
    for (int i = 1; i <= 6; ++i) {
        std::string next = i == 6 ? "/end" : "/hop" + std::to_string(i + 1);
        server.set_redirect("/hop" + std::to_string(i), next, i % 2 == 0 ? 301 : 302);
    }
    server.set_body("/end", "arrived");
    HttpAgent agent = make_agent();

    Received five = fetch(agent, server.url("/hop2"));
    ASSERT_TRUE(five.outcome.has_value()) << five.outcome.error();
    EXPECT_EQ(five.outcome->status, 200);
    ASSERT_EQ(five.heads.size(), 1u);
    // 7 is the length of "arrived", so the one head seen is the final 200 answer and not a
    // redirect's.
    EXPECT_EQ(five.heads[0].content_length, "7") << "the head is the final answer's";
    EXPECT_EQ(five.body, "arrived");

    Received six = fetch(agent, server.url("/hop1"));
    // Going over the redirect limit is an error, and nothing reaches the handlers.
    EXPECT_FALSE(six.outcome.has_value());
    EXPECT_TRUE(six.heads.empty());
    EXPECT_TRUE(six.body.empty());
}

TEST_F(HttpAgentTest, RedirectToPlainHttpIsRefused) {
    // Same host and port, but with an http scheme, so only the scheme change can cause the
    // refusal.
    server.set_redirect("/downgrade", "http://127.0.0.1:" + std::to_string(server.port()) + "/end");
    HttpAgent agent = make_agent();

    auto got = agent.get_body(server.url("/downgrade"), 100);
    ASSERT_FALSE(got.has_value());
    EXPECT_NE(got.error().find("http"), std::string::npos) << got.error();
}

TEST_F(HttpAgentTest, SendsTheUserAgentAndTheQuery) {
    server.set_body("/doc.json", "{}");
    HttpAgent agent = make_agent();

    ASSERT_TRUE(agent.get_body(server.url("/doc.json?t=42"), 100).has_value());

    // requests_to returns what the server received, with the path and query kept apart.
    auto seen = server.requests_to("/doc.json");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("User-Agent"), "QoTarmishLauncher/9.9");
    EXPECT_EQ(seen[0].query, "t=42");
}

TEST_F(HttpAgentTest, HandlersCanStopTheTransfer) {
    const std::string body = pattern_bytes(2'000'000);
    server.set_body("/large", body);
    // 16 KiB pieces with a 2 ms pause keep the 2 MB body still in flight when a handler asks to
    // stop.
    server.set_fault("/large", HttpFault{.chunk_size = 16384, .chunk_delay = std::chrono::milliseconds(2)});
    HttpAgent agent = make_agent();

    std::size_t chunks = 0;
    auto by_chunk = agent.get(
        server.url("/large"), {}, [&](std::string_view) { return ++chunks == 2 ? HttpFlow::stop : HttpFlow::proceed; });
    ASSERT_TRUE(by_chunk.has_value()) << by_chunk.error();
    EXPECT_TRUE(by_chunk->stopped);
    EXPECT_EQ(by_chunk->status, 200);
    EXPECT_EQ(chunks, 2u);

    bool chunk_seen = false;
    // Stopping in the head handler means the chunk handler is never called.
    auto by_head = agent.get(
        server.url("/large"), [](const HttpResponseHead&) { return HttpFlow::stop; },
        [&](std::string_view) {
            chunk_seen = true;
            return HttpFlow::proceed;
        });
    ASSERT_TRUE(by_head.has_value()) << by_head.error();
    EXPECT_TRUE(by_head->stopped);
    EXPECT_FALSE(chunk_seen);

    // With the fault cleared, the same agent downloads the whole body, so neither stop left it
    // broken.
    server.clear_fault("/large");
    EXPECT_EQ(fetch(agent, server.url("/large")).body, body) << "a stopped transfer leaves the agent usable";
}

// With a limit of 100000 the body fits exactly and cut is false. With a limit of 99999 the first
// 99999 bytes come back and cut is true.
TEST_F(HttpAgentTest, LimitedBodyReadKeepsExactlyTheLimit) {
    const std::string body = pattern_bytes(100'000);
    server.set_body("/doc", body);
    HttpAgent agent = make_agent();

    auto whole = agent.get_body(server.url("/doc"), body.size());
    ASSERT_TRUE(whole.has_value()) << whole.error();
    EXPECT_EQ(whole->bytes, body);
    EXPECT_FALSE(whole->cut);

    auto cut = agent.get_body(server.url("/doc"), body.size() - 1);
    ASSERT_TRUE(cut.has_value()) << cut.error();
    EXPECT_EQ(cut->bytes, body.substr(0, body.size() - 1));
    EXPECT_TRUE(cut->cut);
}

TEST_F(HttpAgentTest, BodiesCutShortAreTransportErrors) {
    server.set_body("/lying", "only this");
    // The header promises 1000 bytes but only the 9 bytes of "only this" are sent.
    server.set_fault("/lying", HttpFault{.content_length = "1000"});
    server.set_body("/dropped", pattern_bytes(200'000));
    // The connection closes after 70000 of the 200000 bytes.
    server.set_fault("/dropped", HttpFault{.close_after = 70'000});
    HttpAgent agent = make_agent();

    auto lying = agent.get_body(server.url("/lying"), 1 << 20);
    EXPECT_FALSE(lying.has_value());
    auto dropped = agent.get_body(server.url("/dropped"), 1 << 20);
    EXPECT_FALSE(dropped.has_value());
}

TEST_F(HttpAgentTest, ContentLengthTheTransportCannotReadFailsTheRequest) {
    server.set_body("/rubbish", "hello");
    // A Content-Length that the transport cannot read fails the request and gives a non-empty
    // error.
    server.set_fault("/rubbish", HttpFault{.content_length = "abc"});
    HttpAgent agent = make_agent();

    auto got = agent.get_body(server.url("/rubbish"), 100);
    ASSERT_FALSE(got.has_value());
    EXPECT_FALSE(got.error().empty());
}

TEST_F(HttpAgentTest, ConnectionRefusedGivesTheTransportText) {
    std::string closed_url;
    {
        // This server is destroyed at the end of the block, so nothing answers at its URL
        // afterwards.
        HttpsServer gone;
        closed_url = gone.url("/x");
    }
    HttpAgent agent = make_agent();

    auto got = agent.get_body(closed_url, 100);
    ASSERT_FALSE(got.has_value());
    // The error text names the address the agent tried to reach.
    EXPECT_NE(got.error().find("127.0.0.1"), std::string::npos) << got.error();
}

TEST_F(HttpAgentTest, StalledBodyTimesOut) {
    server.set_body("/stall", pattern_bytes(10'000));
    // The body stalls from its first byte for 30 s. The agent's 1 s io_timeout must end the
    // request long before that.
    server.set_fault("/stall", HttpFault{.stall_after = 0, .stall_time = std::chrono::seconds(30)});
    HttpAgent agent = make_agent(trusting_options(std::chrono::seconds(1)));

    auto got = agent.get_body(server.url("/stall"), 1 << 20);
    ASSERT_FALSE(got.has_value());
    EXPECT_FALSE(got.error().empty());
}

TEST_F(HttpAgentTest, CertificateOfAnUnknownAuthorityIsRejected) {
    server.set_body("/doc", "secret");
    HttpAgentOptions options = trusting_options();
    // With the extra CA removed, the test CA is not among the trusted authorities.
    options.extra_ca_file.clear();
    HttpAgent agent = make_agent(options);

    auto got = agent.get_body(server.url("/doc"), 100);
    EXPECT_FALSE(got.has_value());
    // No request reached the server, so the rejection happened before any HTTP was sent.
    EXPECT_TRUE(server.requests_to("/doc").empty());
}

TEST_F(HttpAgentTest, CertificateForAnotherHostNameIsRejected) {
    // The test certificate names the address 127.0.0.1 only; "localhost" reaches the same server.
    server.set_body("/doc", "secret");
    HttpAgent agent = make_agent();

    auto got = agent.get_body("https://localhost:" + std::to_string(server.port()) + "/doc", 100);
    EXPECT_FALSE(got.has_value());
    EXPECT_TRUE(server.requests_to("/doc").empty());
}

TEST_F(HttpAgentTest, EveryAgentUsesTheOneTrustStoreParsedOnce) {
    test::TempDir dir;
    const HttpAgentOptions options = options_with_a_new_trust(dir);
    server.set_body("/doc", "trusted");
    // Counters are process-wide, so the test compares them with a snapshot rather than with
    // absolute values.
    const TlsTrustCounters before = tls_trust_counters();

    HttpAgent first = make_agent(options);
    EXPECT_EQ(tls_trust_counters().stores_parsed, before.stores_parsed + 1);
    HttpAgent second = make_agent(options);
    for (HttpAgent* agent : {&first, &second}) {
        auto got = agent->get_body(server.url("/doc"), 100);
        ASSERT_TRUE(got.has_value()) << got.error();
        EXPECT_EQ(got->bytes, "trusted");
    }

    const TlsTrustCounters after = tls_trust_counters();
    EXPECT_EQ(after.stores_parsed, before.stores_parsed + 1) << "the second agent parsed nothing";
    // GE rather than EQ, because a connection count above two still shows each agent used the
    // store.
    EXPECT_GE(after.connections, before.connections + 2) << "each agent's connection was given the shared store";
}

// The trust lives while an agent holds it: one agent after another parse it again, each trusting as the first did,
// while an agent made while another lives shares its store. A trust that can't be built is not remembered.
TEST_F(HttpAgentTest, TheTrustIsFreedWithItsLastAgentAndBuiltAgainByTheNext) {
    test::TempDir dir;
    HttpAgentOptions options = options_with_a_new_trust(dir);
    server.set_body("/doc", "trusted");
    const TlsTrustCounters before = tls_trust_counters();
    // Each round's agent is destroyed at the end of its iteration. Round r therefore expects
    // before plus r parses, for example three after round 3.
    for (int round = 1; round <= 3; ++round) {
        HttpAgent agent = make_agent(options);
        auto got = agent.get_body(server.url("/doc"), 100);
        ASSERT_TRUE(got.has_value()) << round << ": " << got.error();
        EXPECT_EQ(got->bytes, "trusted");
        EXPECT_EQ(tls_trust_counters().stores_parsed, before.stores_parsed + round);
        if (round == 3) {
            // beside is created while round 3's agent is still alive, so it shares that store and
            // the parse count stays the same.
            HttpAgent beside = make_agent(options);
            EXPECT_TRUE(beside.get_body(server.url("/doc"), 100).has_value());
            EXPECT_EQ(tls_trust_counters().stores_parsed, before.stores_parsed + round);
        }
    }

    // A file with no certificate makes creation fail. Writing the real CA to the same path then
    // lets a new create succeed, which shows the failed build was not kept.
    test::write_file(dir / "none.pem", "no certificate here");
    options.extra_ca_file = (dir / "none.pem").string();
    EXPECT_FALSE(HttpAgent::create(options).has_value());
    test::write_file(dir / "none.pem", test::read_file(HttpsServer::ca_file()));
    auto later = HttpAgent::create(options);
    ASSERT_TRUE(later.has_value()) << "a later call tries again";
    EXPECT_TRUE(later->get_body(server.url("/doc"), 100).has_value());
}

// The floor's arithmetic is checked against every pace in speed_floor_test; here it is wired to a real transfer.
TEST_F(HttpAgentTest, TransferBelowTheSpeedFloorEndsLikeATimeOut) {
    // 40 bytes every 100 ms is at most 400 bytes/s (a busy machine only slows it down): no read ever waits long,
    // so the transport's own time-out never fires, but the average stays under the floor. Left alone, the body
    // would take over four minutes.
    server.set_body("/drip", pattern_bytes(100'000));
    // 40 bytes per 100 ms is at most 400 bytes/s, well under the 1024 bytes/s floor set below.
    server.set_fault("/drip", HttpFault{.chunk_size = 40, .chunk_delay = std::chrono::milliseconds(100)});
    HttpAgentOptions options = trusting_options();
    options.speed_floor = SpeedFloor{.bytes_per_second = 1024, .window = std::chrono::milliseconds(1000)};
    HttpAgent agent = make_agent(options);

    auto dripping = agent.get_body(server.url("/drip"), 1 << 20);
    ASSERT_FALSE(dripping.has_value());
    // The user is shown the generic time-out text, while the logged text keeps the transport's
    // message about the floor.
    EXPECT_EQ(shown_error_text(dripping.error()), "o tempo de espera pelo servidor se esgotou");
    EXPECT_NE(logged_error_text(dripping.error()).find("Less than 1024 bytes/sec transferred the last 1 seconds"),
              std::string::npos)
        << dripping.error();
}

TEST(HttpAgentCreate, UnreadableExtraCaFailsToStart) {
    HttpAgentOptions options;
    // A CA path that cannot be read stops creation with the TLS start error text.
    options.extra_ca_file = "/nonexistent/ca.pem";
    auto agent = HttpAgent::create(options);
    ASSERT_FALSE(agent.has_value());
    EXPECT_EQ(agent.error(), "não foi possível iniciar o TLS");

    options.extra_ca_file = std::string(QO_SOURCE_DIR) + "/tests/support/data/tls/README.md";  // holds no certificate
    EXPECT_FALSE(HttpAgent::create(options).has_value());
}

TEST(ParseContentLength, AcceptsOnlyAnOptionalPlusAndDigits) {
    // Only a plus sign and digits are accepted. 18446744073709551615 is the largest std::uint64_t,
    // so the next value up is rejected as overflow, as are leading spaces, a minus sign and a
    // doubled plus.
    EXPECT_EQ(parse_content_length("0"), 0u);
    EXPECT_EQ(parse_content_length("+1024"), 1024u);
    EXPECT_EQ(parse_content_length("18446744073709551615"), 18446744073709551615u);
    for (std::string_view bad : {"", "+", "-1", "12a", "abc", " 12", "1 2", "++1", "18446744073709551616"}) {
        EXPECT_EQ(parse_content_length(bad), std::nullopt) << bad;
    }
}

TEST(HttpAgentConcurrent, AgentsOnSeparateThreadsDownloadTogether) {
    HttpsServer server;
    const std::string body = pattern_bytes(150'000);
    server.set_body("/shared.bin", body);

    // Each thread writes only its own element, so no lock is needed. The jthreads join at the end
    // of the inner block, before the results are read.
    std::vector<std::string> results(6);
    {
        std::vector<std::jthread> threads;
        for (auto& result : results) {
            threads.emplace_back([&] {
                auto agent = HttpAgent::create(trusting_options());
                // Returning early leaves the element empty, so the check after the join reports
                // that thread.
                if (!agent) return;
                for (int i = 0; i < 3; ++i) {
                    auto got = agent->get_body(server.url("/shared.bin"), 1 << 20);
                    if (!got || got->bytes != body) return;
                }
                result = "ok";
            });
        }
    }
    for (const auto& result : results) EXPECT_EQ(result, "ok");
    // Six threads making three requests each gives 6 × 3 = 18 requests in all.
    EXPECT_EQ(server.requests_to("/shared.bin").size(), 18u);
}

}  // namespace
}  // namespace qo
