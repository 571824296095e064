/*
 * Tests that sealed_job_thread runs one update job to its end and reports it to the window through
 * a UI event channel. The fixture serves a client release, and when a test asks, a launcher
 * manifest and executable, from a local HTTPS server. It builds a ReleaseUpdateJob that points
 * both the self-update and the release update at that server, calls sealed_job_thread directly
 * and, once it returns, drains the receiver. event_kinds turns the drained events into short
 * strings, so each test compares the whole sequence in one check.
 */
#include "sealed/job_thread.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/https_server.h"
#include "support/release_builder.h"
#include "support/temp_dir.h"
#include "support/test_keys.h"
#include "util/sha256.h"

namespace qo {
namespace {

namespace fs = std::filesystem;

// The kinds of the events a job sent, in order, with the Progress events left out; a job's end names its
// outcome: restart, ok, cancelled, or the failure's text.
std::vector<std::string> event_kinds(UiEventReceiver& receiver, std::vector<UiEvent>* kept = nullptr) {
    std::vector<std::string> kinds;
    // Loops until try_receive yields nothing; run calls this only after sealed_job_thread has
    // returned.
    while (auto event = receiver.try_receive()) {
        if (std::holds_alternative<Progress>(*event)) continue;
        if (auto* finished = std::get_if<JobFinished>(&*event)) {
            const auto& result = finished->result;
            // A successful result holds a bool, where true means the launcher was replaced and a
            // restart is due. An error is checked for cancellation before its text is used, so a
            // cancel never shows up as a failure string.
            kinds.push_back(result                            ? (*result ? "JobFinished(restart)" : "JobFinished(ok)")
                            : result.error().is_cancelled() ? "JobFinished(cancelled)"
                                                            : "JobFinished(" + result.error().text() + ")");
        }
        else if (std::holds_alternative<ClientRelease>(*event))
            kinds.push_back("ClientRelease");
        else
            kinds.push_back("other");
        // Progress events were skipped above, so kept[i] is the event that kinds[i] names; the
        // release test reads kept[0] as the ClientRelease.
        if (kept) kept->push_back(std::move(*event));
    }
    return kinds;
}

class UpdateJobThread : public ::testing::Test {
protected:
    void SetUp() override {
        exe = root / "QoTarmish.exe";
        test::write_file(exe, "launcher v1");
        release = test::build_test_release(test::sample_client("a"));
        test::publish_test_release(release, server_dir.path());
        server.serve_folder("/client", server_dir / "client");
    }

    void publish_launcher(const std::string& body) {
        // The manifest gives the body's size and lowercase hex SHA-256. Publishing "launcher v1",
        // the same bytes SetUp wrote to exe, makes the launcher count as current.
        server.set_body("/launcher.json", "{\"Launcher\": {\"Size\": " + std::to_string(body.size()) +
                                              ", \"Sha256\": \"" + hex_lower(sha256_bytes(body)) + "\"}}");
        server.set_body("/files/QoTarmish.exe", body);
    }

    std::vector<std::string> run(bool skip_self_update) {
        UiEventChannel channel = make_ui_event_channel();
        ReleaseUpdateJob job{.sender = channel.sender,
                      .game_folder = root.path(),
                      .active_folder = root.path(),
                      .cancel = std::make_shared<std::atomic<bool>>(cancelled),
                      .skip_self_update = skip_self_update,
                      .self_update = {.update_base_url = server.base_url(),
                                      .extra_ca_file = test::HttpsServer::ca_file().string(),
                                      .exe = exe},
                      .release_update = {.update_base_url = server.base_url(),
                                         .extra_ca_file = test::HttpsServer::ca_file().string(),
                                         .key = test::test_release_key(),
                                         .sleep = [](std::chrono::milliseconds) {}}};
        // After this reset, the copy moved into the job is the only sender left.
        channel.sender = {};
        sealed_job_thread(std::move(job));
        return event_kinds(channel.receiver, &kept);
    }

    test::TempDir root;
    test::TempDir server_dir;
    test::HttpsServer server;
    test::PublishedRelease release;
    fs::path exe;
    bool cancelled = false;  // the job's cancel flag is set from the start
    std::vector<UiEvent> kept;
};

TEST_F(UpdateJobThread, ReplacedLauncherEndsTheJobWithARestartAlone) {
    publish_launcher("launcher v2");
    EXPECT_EQ(run(false), std::vector<std::string>{"JobFinished(restart)"});
    // The restart ends the job before the release list is ever requested.
    EXPECT_TRUE(server.requests_to("/client/current.kxm").empty());
}

TEST_F(UpdateJobThread, ReleaseUpdateSendsTheReleaseThenTheEnd) {
    publish_launcher("launcher v1");  // already current
    EXPECT_EQ(run(false), (std::vector<std::string>{"ClientRelease", "JobFinished(ok)"}));
    // The new release is installed under Versions/<release_id> in the game folder.
    EXPECT_EQ(std::get<ClientRelease>(kept[0]).release.folder, root / "Versions" / release.release_id);
}

TEST_F(UpdateJobThread, SkippedSelfUpdateNeverAsksForTheLauncher) {
    publish_launcher("launcher v2");
    EXPECT_EQ(run(true), (std::vector<std::string>{"ClientRelease", "JobFinished(ok)"}));
    EXPECT_TRUE(server.requests_to("/launcher.json").empty());
    EXPECT_EQ(test::read_file(exe), "launcher v1");
}

TEST_F(UpdateJobThread, FailedUpdateSendsOnlyTheErrorText) {
    server.set_status("/client/current.kxm", 404);
    // A 404 on the list ends the job with only the failure's text and no ClientRelease.
    EXPECT_EQ(run(true), std::vector<std::string>{"JobFinished(o servidor respondeu 404)"});
}

TEST_F(UpdateJobThread, CancelledJobReachesTheWindowAsACancelNotAsAFailure) {
    cancelled = true;
    EXPECT_EQ(run(true), std::vector<std::string>{"JobFinished(cancelled)"});
}

TEST_F(UpdateJobThread, TransferFailureReachesTheWindowInPortugueseWithoutTheTransportsWording) {
    // With the server stopped, the connection is refused, and only the job's own Portuguese text
    // reaches the window.
    server.stop();
    EXPECT_EQ(run(true), std::vector<std::string>{"JobFinished(a conexão com o servidor foi recusada)"});
}

}  // namespace
}  // namespace qo
