/*
 * Tests the launcher's self-update in two parts: parsing the JSON document that announces the new
 * launcher's size and SHA-256 digest, and the download, check and swap run against a local HTTPS
 * test server. The SelfUpdate fixture writes an "old launcher" executable into a temporary folder.
 * publish() serves a document together with the body it describes. update() calls
 * self_update_launcher with the fixture's cancel flag and the server's CA file. Each test then
 * inspects the executable, its ".old" and ".part" siblings, and the requests the server recorded.
 */
#include "sealed/self_update.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fault_injection.h"
#include "support/https_server.h"
#include "support/temp_dir.h"
#include "util/sha256.h"

namespace qo {
namespace {

namespace fs = std::filesystem;

// Splices size and digest in as raw JSON text, so a test can pass malformed values such as
// "1024.0" or a quoted "\"5\"" unchanged.
std::string document(std::string_view size, std::string_view sha) {
    return "{\"News\": [], \"Launcher\": {\"Size\": " + std::string(size) + ", \"Sha256\": \"" + std::string(sha) +
           "\"}}";
}

TEST(SelfUpdateDocument, AcceptsOnlyAWellFormedLauncherObject) {
    const std::string digest(64, 'a');
    auto good = parse_self_update_document(document("1024", digest));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->size, 1024u);
    EXPECT_EQ(good->sha256, digest);

    // Upper case and blanks around the digest are accepted in their trimmed lower-case form.
    auto upper = parse_self_update_document("\xEF\xBB\xBF" + document("5", " " + std::string(64, 'A') + "\\t"));
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->sha256, digest);
    // 67108864 is accepted and 67108865 is rejected below, so this size is the largest the parser
    // takes.
    EXPECT_TRUE(parse_self_update_document(document("67108864", digest)));

    // Rejected, in order: a zero size, one byte over the limit, a fractional, negative, exponent
    // or quoted size, a 63-character digest, a non-hex digit, the object wrapped in an array,
    // Launcher not an object, text after the document, an empty object and empty input.
    for (const std::string& bad : {document("0", digest), document("67108865", digest), document("1024.0", digest),
                                   document("-1", digest), document("1e3", digest), document("\"5\"", digest),
                                   document("5", std::string(63, 'a')), document("5", std::string(64, 'g')),
                                   "[" + document("5", digest) + "]", std::string("{\"Launcher\": \"x\"}"),
                                   document("5", digest) + " x", std::string("{}"), std::string("")})
        EXPECT_FALSE(parse_self_update_document(bad)) << bad;
}

class SelfUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        exe = dir / "QoTarmish.exe";
        test::write_file(exe, "old launcher");
        // Makes the old launcher executable; the swap test later checks that the new file keeps
        // owner_exec.
        fs::permissions(exe, fs::perms::owner_all);
    }
    void publish(const std::string& body, std::string_view announced_sha = {}) {
        // With no announced digest, the body's own digest is announced, so the document describes
        // the body exactly.
        std::string sha = announced_sha.empty() ? hex_lower(sha256_bytes(body)) : std::string(announced_sha);
        // The announced size is always the published body's length, so a later set_body with other
        // bytes makes the size or the digest disagree.
        server.set_body("/launcher.json", document(std::to_string(body.size()), sha));
        server.set_body("/files/QoTarmish.exe", body);
    }
    bool run() { return update(exe, server.base_url()); }
    bool update(const fs::path& executable, const std::string& base_url) {
        // Both timeouts are long, so the server's answers decide the outcome rather than timing.
        SelfUpdateSettings settings{.update_base_url = base_url,
                                    .extra_ca_file = test::HttpsServer::ca_file().string(),
                                    .exe = executable,
                                    .connect_timeout = std::chrono::seconds{120},
                                    .io_timeout = std::chrono::seconds{120}};
        return self_update_launcher(cancel, settings);
    }
    // Appends to the whole file name instead of replacing the extension, so ".old" gives
    // "QoTarmish.exe.old".
    fs::path with(std::string_view suffix) const { return fs::path(exe.string() + std::string(suffix)); }

    test::TempDir dir;
    test::HttpsServer server;
    fs::path exe;
    // Handed to self_update_launcher; no test here sets it.
    std::atomic<bool> cancel{false};
};

TEST_F(SelfUpdate, NewerExecutableIsSwappedInAndTheOldOneKeptAsOld) {
    publish("new launcher");
    ASSERT_TRUE(run());
    EXPECT_EQ(test::read_file(exe), "new launcher");
    EXPECT_EQ(test::read_file(with(".old")), "old launcher");
    EXPECT_FALSE(fs::exists(with(".part")));
    EXPECT_NE(fs::status(exe).permissions() & fs::perms::owner_exec, fs::perms::none);
    auto requests = server.requests_to("/files/QoTarmish.exe");
    ASSERT_EQ(requests.size(), 1u);
    // The download request carries the announced digest as its "h=" query.
    EXPECT_EQ(requests[0].query, "h=" + hex_lower(sha256_bytes(std::string("new launcher"))));
    auto document_requests = server.requests_to("/launcher.json");
    ASSERT_EQ(document_requests.size(), 1u);
    // The document request carries a query starting with "t=".
    EXPECT_TRUE(document_requests[0].query.starts_with("t="));
    EXPECT_EQ(document_requests[0].header("User-Agent"), "QoTarmishLauncher/2.0");
}

TEST_F(SelfUpdate, KillAtAnyChangeOfTheSwapLeavesALauncherInPlace) {
    // When this binary runs as the armed child, it performs one update of the executable and
    // server named by the parent, then ends; only the parent goes on to the loop.
    if (auto values = test::armed_child_values()) {  // the child: one self-update of the test's executable
        (void)update(values->at("exe"), values->at("server"));
        test::end_armed_child();
    }
    publish("new launcher");
    // nth picks which change under the fixture folder the child is killed at. The cap of 10 makes
    // a swap that never finishes fail the test instead of looping forever.
    for (int nth = 1;; ++nth) {
        ASSERT_LE(nth, 10);
        const test::ChildEnd end = test::run_until_killed({.nth = nth, .under = dir.path()},
                                                          {{"exe", exe.string()}, {"server", server.base_url()}});
        ASSERT_NE(end, test::ChildEnd::failed);
        // Whatever kill point was hit, the executable must hold exactly the old or the new bytes,
        // never a partial file or none.
        const std::string now = test::read_file(exe);
        EXPECT_TRUE(now == "old launcher" || now == "new launcher") << "kill " << nth << ": \"" << now << "\"";
        // The child finished before the nth change happened, so every kill point has been tried.
        if (end == test::ChildEnd::finished) {
            EXPECT_EQ(now, "new launcher");
            EXPECT_EQ(test::read_file(with(".old")), "old launcher");
            break;
        }
        // Restores the starting state so the next kill point begins from the same old launcher.
        test::write_file(exe, "old launcher");
        fs::remove(with(".old"));
        fs::remove(with(".part"));
    }
}

TEST_F(SelfUpdate, PlantedLinkAtThePartNameIsNotWrittenThrough) {
    publish("new launcher");
    test::TempDir outside;
    test::write_file(outside / "victim", "not the launcher's");
    // A link planted at "<exe>.part" points outside; the update must fail rather than write the
    // download into the target.
    fs::create_symlink(outside / "victim", with(".part"));
    EXPECT_FALSE(run());
    EXPECT_EQ(test::read_file(outside / "victim"), "not the launcher's");
    EXPECT_EQ(test::read_file(exe), "old launcher");
}

TEST_F(SelfUpdate, CurrentExecutableIsNotDownloadedAgain) {
    // The announced digest is the current executable's own, so the update stops before requesting
    // the file.
    publish("old launcher");
    EXPECT_FALSE(run());
    EXPECT_TRUE(server.requests_to("/files/QoTarmish.exe").empty());
}

TEST_F(SelfUpdate, BodyOfAnotherLengthOrDigestReplacesNothing) {
    publish("new launcher");
    // The document still announces "new launcher", so each body below mismatches it by length,
    // then by content, and finally is missing.
    server.set_body("/files/QoTarmish.exe", "new launcher!");  // one byte longer than announced
    EXPECT_FALSE(run());
    server.set_body("/files/QoTarmish.exe", "new launche");  // one byte shorter
    EXPECT_FALSE(run());
    server.set_body("/files/QoTarmish.exe", "New launcher");  // same length, other bytes
    EXPECT_FALSE(run());
    server.set_status("/files/QoTarmish.exe", 404);
    EXPECT_FALSE(run());
    // After all four failures, neither the executable nor its sibling names have changed.
    EXPECT_EQ(test::read_file(exe), "old launcher");
    EXPECT_FALSE(fs::exists(with(".part")));
    EXPECT_FALSE(fs::exists(with(".old")));
}

TEST_F(SelfUpdate, FailedRenameOfTheRunningExecutableDeletesTheNewFile) {
    publish("new launcher");
    // A folder in the way of "<exe>.old" cannot be replaced by the executable.
    fs::create_directories(with(".old") / "busy");
    EXPECT_FALSE(run());
    EXPECT_EQ(test::read_file(exe), "old launcher");
    EXPECT_FALSE(fs::exists(with(".part")));
}

TEST_F(SelfUpdate, UnreachableServerReplacesNothing) {
    server.stop();
    EXPECT_FALSE(run());
    EXPECT_EQ(test::read_file(exe), "old launcher");
}

}  // namespace
}  // namespace qo
