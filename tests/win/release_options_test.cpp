#include "win/release_options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "settings/game_options.h"
#include "support/scoped_env.h"
#include "ui/dialog_input.h"
#include "ui/window_proc.h"
#include "win/action_dispatcher.h"
#include "win/event_drain.h"
#include "win/test_game.h"

namespace qo {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The game's list names 800x600 third; the built-in list has it first.
constexpr std::string_view GAME_RESOLUTIONS =
    R"(<Resolution index="0" name="1280x720"/><Resolution index="1" name="1920x1080"/>)"
    R"(<Resolution index="2" name="800x600"/>)";
constexpr std::string_view SERVER_CONFIG_INI = "[FPS]\nLimit=144\n";

TEST(ReleaseOptions, ResolutionIsLookedUpByNameKeepingTheSavedIndexWhenItStillFits) {
    const std::vector<DialogOption> offered{{"0", "1280x720"}, {"2", "800x600"}, {"-4", "640x480"}, {"5", "800x600"}};
    const std::tuple<std::string_view, std::uint32_t, std::uint32_t> cases[] = {  // name, saved index, result
        {"800x600", 0, 2},    // another entry at the saved index: the first so named
        {"800x600", 5, 5},    // the saved index has that name too
        {"3840x2160", 19, 19},  // not in the list: the index as saved
        {"640x480", 1, 1},    // only under an index the store cannot hold
    };
    for (const auto& [name, saved, found] : cases) EXPECT_EQ(resolution_named(offered, name, saved), found) << name;
}

// Holds the answer of one path of the test server until opened, and says when a request is waiting on it.
class DownloadGate {
public:
    test::HttpHandler handler(std::string body) {
        return [state = state_, body = std::move(body)](const test::RecordedRequest&) {
            std::unique_lock lock(state->mutex);
            state->waiting = true;
            state->changed.notify_all();
            state->changed.wait_for(lock, 120s, [&] { return state->open; });
            return test::HttpReply{.body = body};
        };
    }
    bool wait_until_held() {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, 60s, [&] { return state_->waiting; });
    }
    void open() {
        std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }
    ~DownloadGate() { open(); }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool waiting = false;
        bool open = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// When "Salvar" is pressed, relative to the job that installs the next release.
enum class SaveMoment {
    download_held,        // the job has copied the player's files into the new release and is downloading
    switch_not_yet_seen,  // the job has switched and ended; its events wait in the channel
    dialog_across_switch  // the dialog opened before the switch, "Salvar" pressed once the window took it
};

// A game folder (with an active release, or none yet: a first install), a server publishing the next release, and
// a launcher whose update job runs for real on its own thread.
struct UpdatingLauncher {
    test::TempDir store;
    test::ScopedEnv xdg{"XDG_CONFIG_HOME", store.path().string()};
    test::TempDir root;
    test::TempDir server_folder;
    test::HttpsServer server;
    DownloadGate gate;  // declared after the server: opened before the server stops
    test::RecordingWindow window;
    test::TestApp test_app = test::make_test_app(root.path(), &window);
    LauncherApp& app = *test_app.app;
    test::PublishedRelease next;

    explicit UpdatingLauncher(bool first_install) {
        std::vector<test::ClientFile> current = test::sample_client("a");
        test::set_client_file(current, "Data/Resolutions.xml", std::string(GAME_RESOLUTIONS));
        test::set_client_file(current, "Data/Custom/config.ini", std::string(SERVER_CONFIG_INI));
        if (!first_install)
            app.release = ActiveRelease{test::install_test_release(test::build_test_release(current), root.path())};

        std::vector<test::ClientFile> files = test::sample_client("b");
        test::set_client_file(files, "Data/Resolutions.xml", std::string(GAME_RESOLUTIONS));
        test::set_client_file(files, "Data/Custom/config.ini", std::string(SERVER_CONFIG_INI));
        next = test::build_test_release(files);
        test::serve_release_to(app, server, next, server_folder.path());
    }

    // One asset of the next release is held back by the server until the gate opens.
    void hold_a_download() {
        for (const test::ClientFile& file : next.files) {
            if (!file.path.ends_with(".kxd")) continue;
            server.set_handler("/client/releases/" + next.release_id + "/" + file.path, gate.handler(file.bytes));
            return;
        }
    }

    // The job's events up to its end, taken off the channel but not handled.
    std::vector<UiEvent> events_until_job_end() {
        std::vector<UiEvent> events;
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < deadline) {
            auto event = app.event_receiver.receive_for(100ms);
            if (!event) continue;
            const bool last = std::holds_alternative<JobFinished>(*event);
            events.push_back(std::move(*event));
            if (last) break;
        }
        return events;
    }

    void handle(std::vector<UiEvent> events) {
        for (UiEvent& event : events) handle_ui_event(app, std::move(event));
    }

    // The player picks these entries in the open dialog and presses "Salvar".
    void save_in_dialog(std::string_view resolution, std::string_view fps) {
        ASSERT_TRUE(app.ui.dialog);
        SettingsDialogState& dialog = *app.ui.dialog;
        for (const auto& [row, label] : {std::pair{1u, resolution}, std::pair{2u, fps}}) {
            const auto found = std::ranges::find(dialog.options[row], label, &DialogOption::label);
            ASSERT_NE(found, dialog.options[row].end()) << label;
            dialog.selected[row] = static_cast<std::uint32_t>(found - dialog.options[row].begin());
        }
        const Hover save{HIT_DIALOG_SAVE, 0};
        std::optional<UiAction> action = release_in_dialog(app.ui, save, save);
        ASSERT_TRUE(action);
        dispatch_ui_action(app, std::move(*action));
        EXPECT_FALSE(app.ui.dialog);
    }

    // What the dialog shows in a row when it opens now.
    std::string shown(std::size_t row) {
        dispatch_ui_action(app, OpenOptionsAction{});
        const SettingsDialogState& dialog = *app.ui.dialog;
        std::string label = dialog.options[row].at(dialog.selected[row]).label;
        close_settings_dialog(app.ui);
        return label;
    }
};

// The player chooses 800x600 and 60 FPS while the job installs the next release, whose own config.ini says 144
// and whose list names 800x600 under another index than the list the dialog offered (the built-in one on a first
// install). After the switch the new release holds the choice, and the dialog shows it.
TEST(ReleaseOptions, OptionsSavedWhileAnUpdateRunsReachTheReleaseItSwitchesTo) {
    for (const bool first_install : {false, true}) {
        for (const SaveMoment moment :
             {SaveMoment::download_held, SaveMoment::switch_not_yet_seen, SaveMoment::dialog_across_switch}) {
            const std::string name = std::string(first_install ? "first install, moment " : "update, moment ") +
                                     std::to_string(static_cast<int>(moment));  // in the order of SaveMoment
            UpdatingLauncher launcher(first_install);
            LauncherApp& app = launcher.app;
            if (moment != SaveMoment::switch_not_yet_seen) launcher.hold_a_download();

            start_update_job(app);
            if (moment == SaveMoment::switch_not_yet_seen) {
                std::vector<UiEvent> events = launcher.events_until_job_end();
                dispatch_ui_action(app, OpenOptionsAction{});
                launcher.save_in_dialog("800x600", "60 FPS");
                launcher.handle(std::move(events));
            } else {
                ASSERT_TRUE(launcher.gate.wait_until_held()) << name;
                dispatch_ui_action(app, OpenOptionsAction{});
                if (moment == SaveMoment::download_held) launcher.save_in_dialog("800x600", "60 FPS");
                launcher.gate.open();
                launcher.handle(launcher.events_until_job_end());
                if (moment == SaveMoment::dialog_across_switch) launcher.save_in_dialog("800x600", "60 FPS");
            }

            const fs::path release = launcher.root / "Versions" / launcher.next.release_id;
            ASSERT_EQ(app.release.folder, release) << name;
            EXPECT_FALSE(app.busy) << name;
            EXPECT_NE(test::read_file(config_ini_path(release)).find("Limit=60"), std::string::npos) << name;
            EXPECT_EQ(load_game_options(release).resolution, 2u) << name;
            EXPECT_EQ(launcher.shown(1), "800x600") << name;
            EXPECT_EQ(launcher.shown(2), "60 FPS") << name;
            EXPECT_FALSE(app.choice_saved_during_job) << name;
        }
    }
}

}  // namespace
}  // namespace qo
