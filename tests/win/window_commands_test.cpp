// The window command queue: order, the end of a batch at Close and RestartLauncher, the message box caption, the
// after-launch timer, commands queued while a box is up, and a busy record.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/named_mutex.h"
#include "support/hang_guard.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "win/app_slot.h"
#include "win/test_app.h"
#include "win/window_shell.h"

namespace qo {
namespace {

using namespace std::chrono_literals;

// Each test gets its own folder, a window that records calls and a launcher record over that
// folder; `app` is declared after `test_app`, so it binds to the record only once `test_app` has
// been built.
class WindowCommands : public ::testing::Test {
protected:
    test::TempDir folder;
    test::RecordingWindow window;
    test::TestApp test_app = test::make_test_app(folder.path(), &window);
    LauncherApp& app = *test_app.app;
};

TEST_F(WindowCommands, RunInOrderAndCloseOrRestartEndTheBatch) {
    // `runtime` keeps XDG_RUNTIME_DIR inside the test's own folder while the restart case in this
    // table runs, as in the restart test below.
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.path().string());
    // The config stays default, so the box's caption comes out as "QoFenro" in the "box then
    // close" case.
    const MessageBoxCommand box{"Falhou.", MessageBoxKind::Error};
    struct Case {
        const char* name;
        std::vector<WindowCommand> batch;
        std::vector<std::string> calls;
    };
    // "timer 7 15000" is timer id 7 with 15000 ms. In "close drops what follows", minimize runs,
    // close destroys, and the box and timer never reach the window.
    const std::vector<Case> cases = {
        {"each in order", {MinimizeCommand{}, ArmAfterLaunchTimerCommand{}}, {"minimize", "timer 7 15000"}},
        {"close drops what follows",
         {MinimizeCommand{}, CloseCommand{}, box, ArmAfterLaunchTimerCommand{}},
         {"minimize", "destroy"}},
        {"close first", {CloseCommand{}, MinimizeCommand{}}, {"destroy"}},
        {"restart drops what follows", {RestartLauncherCommand{}, MinimizeCommand{}, CloseCommand{}}, {"destroy"}},
        {"box then close", {box, CloseCommand{}}, {"message error QoFenro: Falhou.", "destroy"}},
        {"nothing queued", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the calls and replacing the queue for each case makes each expectation cover
        // only its own batch. The check below shows the queue ends empty even when Close or
        // RestartLauncher cut the batch short.
        window.calls.clear();
        app.commands = c.batch;
        process_window_commands(app);
        EXPECT_EQ(window.calls, c.calls);
        EXPECT_TRUE(app.commands.empty());
    }
}

TEST_F(WindowCommands, MessageBoxCaptionIsTheServerNameOrTheProductName) {
    struct Case {
        std::optional<std::string> server_name;
        std::string call;
    };
    // An empty name and an absent one differ: only std::nullopt falls back to the product name.
    const std::vector<Case> cases = {
        {"Servidor Fenro", "message info Servidor Fenro: Pronto."},
        {"", "message info : Pronto."},  // an empty name stays the (empty) caption
        {std::nullopt, "message info QoFenro: Pronto."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server_name.value_or("(absent)"));
        window.calls.clear();
        app.config.server_name = c.server_name;
        app.commands = {MessageBoxCommand{"Pronto.", MessageBoxKind::Information}};
        process_window_commands(app);
        EXPECT_EQ(window.calls, std::vector<std::string>{c.call});
    }
}

TEST_F(WindowCommands, CommandsQueuedWhileABoxIsUpRunAfterIt) {
    int boxes = 0;
    // The handler runs inside show_message_box, in the middle of the batch. It queues only on the
    // first box, so a box it queued could not loop. The timer it adds runs after the minimize that
    // was already waiting.
    window.while_message_box_shows = [&] {
        if (++boxes == 1) app.commands.push_back(ArmAfterLaunchTimerCommand{});
    };
    app.commands = {MessageBoxCommand{"Um.", MessageBoxKind::Error}, MinimizeCommand{}};
    process_window_commands(app);
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"message error QoFenro: Um.", "minimize", "timer 7 15000"}));
    EXPECT_TRUE(app.commands.empty());
}

TEST_F(WindowCommands, ABorrowedRecordKeepsItsQueueForLater) {
    app.commands = {MinimizeCommand{}};
    {
        // While `borrow` lives, processing leaves the window untouched and keeps the queue. Once
        // the scope ends, the same call runs the queued minimize.
        const auto borrow = AppBorrow::take(&app);
        ASSERT_TRUE(borrow);
        EXPECT_FALSE(AppBorrow::take(&app));  // a nested entry sees it busy
        process_window_commands(app);
        EXPECT_TRUE(window.calls.empty());
    }
    process_window_commands(app);
    EXPECT_EQ(window.calls, std::vector<std::string>{"minimize"});
    EXPECT_FALSE(AppBorrow::take(nullptr));  // no record at all
}

// The restart lets go of the single-instance guard before the new copy starts, so that copy can own it.
TEST_F(WindowCommands, RestartReleasesTheSingleInstanceGuardAndStartsTheLauncherAgain) {
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.path().string());
    // The script only creates `marker`. It stands in as the launcher's exe, so the restart starts
    // it, and owner_all lets it execute.
    const std::filesystem::path marker = folder / "started";
    const std::filesystem::path launcher = folder / "launcher.sh";
    test::write_file(launcher, "#!/bin/sh\n: > '" + marker.string() + "'\n");
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    app.environment.exe = launcher;

    // The guard is stored in the single-instance slot the restart takes it from.
    NamedMutexCreated guard = create_named_mutex("Global\\QoOnline.Launcher");
    ASSERT_TRUE(guard.mutex && guard.mutex->owned());
    store_single_instance_mutex(std::move(*guard.mutex));

    app.commands = {RestartLauncherCommand{}, MinimizeCommand{}};
    process_window_commands(app);
    EXPECT_EQ(window.calls, std::vector<std::string>{"destroy"});
    // The emptied slot and a fresh create that finds no existing mutex show the guard was let go.
    // The marker is polled because the new copy runs on its own.
    EXPECT_EQ(take_single_instance_mutex(), nullptr);
    EXPECT_FALSE(create_named_mutex("Global\\QoOnline.Launcher").already_exists);
    EXPECT_TRUE(test::eventually([&] { return std::filesystem::exists(marker); }));
}

}  // namespace
}  // namespace qo
