/*
 * Checks how handle_ui_event and drain_ui_events apply the events that jobs send to LauncherApp:
 * the end of an update job, a remote configuration, a new active release, server status and
 * progress. Each case builds a Launcher already in the middle of an update: busy, Play held, a
 * status line and a speed showing. An event that leaves a field alone therefore shows in the test
 * as that field's earlier value. XDG_CONFIG_HOME points at a temporary folder for every test.
 */
#include "win/event_drain.h"

#include <gtest/gtest.h>

#include "config/launcher_config_file.h"
#include "settings/game_options.h"
#include "support/scoped_env.h"
#include "win/play_button.h"
#include "win/test_game.h"

namespace qo {
namespace {
namespace fs = std::filesystem;

using Commands = std::vector<WindowCommand>;

// A launcher over the recording game with an update job running (Play held, a download under way).
struct Launcher : test::GameLauncher {
    Launcher() {
        app.busy = true;
        // Play is disabled with the caption "verificando...", the caption the cancelled case
        // expects to find unchanged.
        hold_play(app, "verificando...");
        app.ui.status_text = "Baixando arquivos...";
        app.ui.speed_text = "1,0 MB/s";
    }
};

class EventDrain : public ::testing::Test {
protected:
    test::TempDir config;
    test::ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().string()};
};

TEST_F(EventDrain, JobEndShowsItsOutcomeAndStartsTheGameWhenPlayAskedForIt) {
    struct Case {
        const char* name;
        JobFinished finished;
        bool game_present;
        bool launch_after_update;
        std::string status;
        std::string caption;
        bool play_enabled;
        Commands commands;
    };
    const std::string error = "o servidor respondeu 404";
    const Commands started{MinimizeCommand{}, ArmAfterLaunchTimerCommand{}};
    // Each row gives the job's outcome, whether Main.exe is present and whether Play waited, then
    // the expected status, caption, Play state and commands. An error caused by a cancel leaves
    // everything as the job had it, while a failure whose text merely reads "cancelado" is still
    // reported as a failure.
    const Case cases[] = {
        {"ok", {false}, true, false, "Cliente pronto para jogar.", "cliente pronto", true, {}},
        {"ok, Play waiting", {false}, true, true, "Cliente pronto para jogar.", "abrindo o jogo...", false, started},
        {"launcher replaced, Play waiting", {true}, true, true, "Launcher atualizado. Reiniciando...",
         "verificando...", false, {RestartLauncherCommand{}}},
        {"error with a client", {std::unexpected(error)}, true, false, "Não foi possível atualizar: " + error,
         "sem atualizar", true, {}},
        {"error without a client", {std::unexpected(error)}, false, false, "Não foi possível baixar o jogo: " + error,
         "tentar de novo", true, {}},
        {"error, Play waiting: the client there starts", {std::unexpected(error)}, true, true,
         "Não foi possível atualizar: " + error, "abrindo o jogo...", false, started},
        {"cancelled, Play waiting: nothing shown, nothing started", {std::unexpected(JobError::cancelled())}, true,
         true, "Baixando arquivos...", "verificando...", false, {}},
        {"a failure whose text reads like a cancel is still a failure", {std::unexpected("cancelado")}, true, false,
         "Não foi possível atualizar: cancelado", "sem atualizar", true, {}},
    };
    for (const Case& c : cases) {
        // A fresh launcher for each case, so no state carries over.
        Launcher launcher;
        LauncherApp& app = launcher.app;
        if (!c.game_present) fs::remove(launcher.release_folder / "Main.exe");
        app.launch_after_update = c.launch_after_update;
        // The clock is moved on 7 s, so a recorded check time is the time the job ended and not
        // the clock's starting value.
        app.ui.clock.advance(7'000'000'000);
        const bool ok = c.finished.result.has_value();
        // A successful result of true means the launcher itself was replaced and must restart.
        const bool restart = ok && *c.finished.result;

        handle_ui_event(app, JobFinished{c.finished});
        EXPECT_FALSE(app.busy) << c.name;
        EXPECT_EQ(app.ui.status_text, c.status) << c.name;
        EXPECT_EQ(app.ui.play_caption, c.caption) << c.name;
        EXPECT_EQ(app.play_enabled, c.play_enabled) << c.name;
        EXPECT_EQ(app.ui.play_armed, c.play_enabled) << c.name;
        EXPECT_EQ(app.commands, c.commands) << c.name;
        // launch_after_update is cleared on every outcome except a restart, which keeps the flag
        // as it was.
        EXPECT_EQ(app.launch_after_update, restart && c.launch_after_update) << c.name;  // a restart ends there
        // Only a success without a restart records the time of the check; every other outcome
        // leaves no check time.
        EXPECT_EQ(app.last_check_ns, ok && !restart ? std::optional(app.ui.clock.monotonic_ns()) : std::nullopt)
            << c.name;
        // The speed text survives only in the cancelled case, the one where the status also stays
        // as the job left it.
        EXPECT_EQ(app.ui.speed_text, c.status == "Baixando arquivos..." ? "1,0 MB/s" : "") << c.name;
        // The main progress bar heads to 100 on success and to 0 on any error.
        EXPECT_EQ(app.ui.progress_main.target, ok ? 100.0f : 0.0f) << c.name;
        // Only the rows that started the game leave a record to compare.
        if (c.commands == started) {
            EXPECT_EQ(test::wait_for_game_record(launcher.release_folder),
                      test::expected_game_record(launcher.release_folder))
                << c.name;
        }
    }
}

// A configuration with only what `fill` gives it.
template <class F>
LauncherConfig config_with(F fill) {
    // Every field not set by fill keeps the value a default-built LauncherConfig has.
    LauncherConfig config;
    fill(config);
    return config;
}

// A remote configuration changes the server name only when, after trimming, it is neither blank
// nor the current name, and a new name also retitles the window. Lists replace the local ones only
// when they are non-empty and different. An empty opening date still replaces the local one.
// game_exe, close_after_start, background_video and update are never taken from the remote copy.
// launcher.json is written only when something changed.
TEST_F(EventDrain, RemoteConfigurationReplacesWhatItMayAndSavesOnlyAChange) {
    const LauncherNews local_news{"novo", "#D9A845", "local", {}, {}};
    const LauncherNews remote_news{"aviso", "#12B880", "remota", "https://example.org/aviso", "08/10"};
    const LauncherLink link{"Site", "https://example.org"};
    const LauncherInfo info{"Rates", "x5"};
    const LauncherConfig local = config_with([&](LauncherConfig& c) {
        c.server_name = "QoFenro";
        c.news = std::vector{local_news};
        c.abertura = "2026-12-05T20:00:00-03:00";
    });
    // Builds a copy of the local configuration with one change applied.
    const auto with = [&](auto change) {
        LauncherConfig config = local;
        change(config);
        return config;
    };
    struct Case {
        const char* name;
        LauncherConfig remote;
        LauncherConfig merged;
        std::string title;  // empty: not retitled
        bool saved;
    };
    const Case cases[] = {
        {"blank name", config_with([](LauncherConfig& c) { c.server_name = " \t\xE3\x80\x80"; }), local, "", false},
        {"same name", config_with([](LauncherConfig& c) { c.server_name = "  QoFenro\n"; }), local, "", false},
        {"new name, trimmed", config_with([](LauncherConfig& c) { c.server_name = " Novo Mundo "; }),
         with([](LauncherConfig& c) { c.server_name = "Novo Mundo"; }), "Novo Mundo", true},
        {"empty lists", config_with([](LauncherConfig& c) { c.links.emplace(), c.news.emplace(), c.info.emplace(); }),
         local, "", false},
        {"same news", config_with([&](LauncherConfig& c) { c.news = std::vector{local_news}; }), local, "", false},
        {"news, links and information", config_with([&](LauncherConfig& c) {
             // The comma operator makes three assignments in one statement.
             c.news = std::vector{remote_news}, c.links = std::vector{link}, c.info = std::vector{info};
         }),
         with([&](LauncherConfig& c) {
             c.news = std::vector{remote_news}, c.links = std::vector{link}, c.info = std::vector{info};
         }),
         "", true},
        {"empty opening date", config_with([](LauncherConfig& c) { c.abertura = ""; }),
         with([](LauncherConfig& c) { c.abertura = ""; }), "", true},
        {"other keys are not the remote copy's", config_with([](LauncherConfig& c) {
             c.game_exe = "Outro.exe", c.close_after_start = true, c.background_video = "v.mp4", c.update.emplace();
         }),
         local, "", false},
    };
    for (const Case& c : cases) {
        Launcher launcher;
        launcher.app.config = local;
        // The remote document arrives owned by a unique_ptr inside the event.
        handle_ui_event(launcher.app, RemoteConfig{std::make_unique<LauncherConfig>(c.remote)});
        EXPECT_EQ(launcher.app.config, c.merged) << c.name;
        EXPECT_EQ(launcher.window.calls, c.title.empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{"title " + c.title})
            << c.name;
        const fs::path saved = launcher_json_path(launcher.root.path());
        EXPECT_EQ(fs::exists(saved), c.saved) << c.name;
        if (c.saved) {
            EXPECT_EQ(deserialize_launcher_config(test::read_file(saved)), c.merged) << c.name;
            // A saved change also replaces the news the UI shows, or gives an empty list when the
            // merged configuration has none.
            EXPECT_EQ(launcher.app.ui.news, c.merged.news.value_or(std::vector<LauncherNews>{})) << c.name;
        }
    }

    Launcher unsaved;  // launcher.json cannot be written: the change still shows
    // A file named Data blocks the folder launcher.json needs, so the save fails.
    test::write_file(unsaved.root / "Data", "a file where the folder would be");
    handle_ui_event(unsaved.app, RemoteConfig{std::make_unique<LauncherConfig>(cases[2].remote)});
    // The merged name is kept in memory even though the save failed.
    EXPECT_EQ(unsaved.app.config.server_name, "Novo Mundo");
    // An event with no document changes nothing, so the window is not retitled a second time.
    handle_ui_event(unsaved.app, RemoteConfig{});  // no document at all
    EXPECT_EQ(unsaved.window.calls, std::vector<std::string>{"title Novo Mundo"});
}

// A ClientRelease event makes its folder the active one and reads that release's stored window
// mode; only mode 1 shows as windowed.
TEST_F(EventDrain, NewReleaseBecomesActiveAndItsWindowModeShows) {
    Launcher launcher;
    LauncherApp& app = launcher.app;
    const fs::path other = launcher.root / "Versions/other";
    for (const std::uint32_t mode : {0u, 1u, 2u}) {
        ASSERT_TRUE(save_game_options(GameOptions{.window_mode = mode}, other));
        handle_ui_event(app, ClientRelease{ActiveRelease{other}});
        EXPECT_EQ(app.release.folder, other);
        EXPECT_EQ(app.ui.windowed, mode == 1) << mode;
        EXPECT_EQ(app.ui.windowed_knob.target, mode == 1 ? 1.0f : 0.0f) << mode;
    }
}

// The drain applies every queued event in the order it was sent until the queue is empty. A
// restart ends only the handling of its own event: the ServerStatus sent after it is still
// applied, so the last status read is OFFLINE.
TEST_F(EventDrain, DrainTakesEveryQueuedEventInOrder) {
    Launcher launcher;
    LauncherApp& app = launcher.app;
    app.launch_after_update = true;
    {
        // The sender is copied and goes out of scope before the drain, so the events must stay
        // queued after their sender is gone.
        UiEventSender job = app.event_sender;  // a job's copy, gone before the drain
        send_ui_event(job, ServerStatus{true});
        send_ui_event(job, Progress{{.file_fraction = 0.5, .total_fraction = 0.25, .bytes_per_second = 0,
                                     .text = "Baixando Main.exe", .detail = ""}});
        send_ui_event(job, JobFinished{true});  // the restart ends only its own event
        send_ui_event(job, ServerStatus{false});
    }
    drain_ui_events(app);
    EXPECT_EQ(app.ui.server_status_text, "OFFLINE");
    // An empty progress detail is shown as "-".
    EXPECT_EQ(app.ui.detail_text, "-");
    EXPECT_EQ(app.ui.status_text, "Launcher atualizado. Reiniciando...");
    EXPECT_EQ(app.commands, Commands{RestartLauncherCommand{}});
    // Nothing is left in the queue after the drain.
    EXPECT_FALSE(app.event_receiver.try_receive());
}

}  // namespace
}  // namespace qo
