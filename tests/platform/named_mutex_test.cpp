#include "platform/named_mutex.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "support/hang_guard.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qo {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kName = "Global\\QoOnline.Launcher";

class NamedMutexTest : public ::testing::Test {
protected:
    std::filesystem::path runtime_lock() const { return runtime_ / "Global_QoOnline.Launcher.lock"; }
    std::filesystem::path settings_lock() const { return config_ / "QoFenro" / "Global_QoOnline.Launcher.lock"; }

    test::TempDir runtime_;
    test::TempDir config_;
    test::ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.path().string()};
    test::ScopedEnv config_env_{"XDG_CONFIG_HOME", config_.path().string()};
};

// Another user's id, for the cases that need one (only root can hand a file or folder to another user).
constexpr uid_t kOtherUser = 65534;

// Runs `body` in a child process under another user's id; its result is the child's exit code.
int exit_code_as_other_user(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(NamedMutexTest, LockFileLivesInThePrivateRuntimeFolderUnderAFlatName) {
    EXPECT_EQ(named_mutex_lock_path(kName).value(), runtime_lock());
}

// A runtime folder that someone else could write to, or that is no folder of the user's own, is passed over for
// the settings folder; /tmp never holds the lock, since any user can create a name there first.
TEST_F(NamedMutexTest, RuntimeFolderOthersCouldWriteGivesWayToTheSettingsFolder) {
    namespace fs = std::filesystem;
    fs::create_directory(runtime_ / "open");
    fs::permissions(runtime_ / "open", fs::perms::all);
    fs::create_directory(runtime_ / "group");
    fs::permissions(runtime_ / "group", fs::perms::owner_all | fs::perms::group_all);
    fs::create_directory_symlink(runtime_.path(), runtime_ / "link");
    test::write_file(runtime_ / "file", "");
    std::vector<std::optional<std::string>> unusable = {
        std::nullopt, "", "/tmp", "relative/run", (runtime_ / "missing").string(), (runtime_ / "open").string(),
        (runtime_ / "group").string(), (runtime_ / "link").string(), (runtime_ / "file").string()};
    if (::geteuid() == 0) {
        fs::create_directory(runtime_ / "other");
        ASSERT_EQ(::chown((runtime_ / "other").c_str(), kOtherUser, kOtherUser), 0);
        unusable.push_back((runtime_ / "other").string());
    }
    for (const auto& runtime : unusable) {
        std::optional<test::ScopedEnv> env;
        if (runtime) env.emplace("XDG_RUNTIME_DIR", *runtime); else env.emplace("XDG_RUNTIME_DIR", std::nullopt);
        EXPECT_EQ(named_mutex_lock_path(kName).value(), settings_lock()) << runtime.value_or("(unset)");
    }
    EXPECT_TRUE(fs::is_directory(settings_lock().parent_path()));
}

// Only a regular file of the user's own is a lock: anything else at its name gives no handle, never an unguarded
// start nor a mutex someone else holds, and the error names the file. A link is never followed.
TEST_F(NamedMutexTest, LockNameTakenByAnythingButTheUsersOwnFileGivesNoHandle) {
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::function<void()>>> planted = {
        {"folder", [&] { fs::create_directory(runtime_lock()); }},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(runtime_lock().c_str(), 0666), 0); }},
        {"link", [&] { fs::create_symlink(runtime_ / "target", runtime_lock()); }},
    };
    if (::geteuid() == 0) {
        planted.emplace_back("another user's file", [&] {
            test::write_file(runtime_lock(), "");
            fs::permissions(runtime_lock(), fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                                ~fs::perms::others_exec);
            ASSERT_EQ(::chown(runtime_lock().c_str(), kOtherUser, kOtherUser), 0);
        });
    }
    for (const auto& [what, plant] : planted) {
        plant();
        NamedMutexCreated created = create_named_mutex(kName);
        EXPECT_FALSE(created.mutex.has_value()) << what;
        EXPECT_FALSE(created.already_exists) << what;
        EXPECT_NE(created.error.find(runtime_lock().string()), std::string::npos) << what << ": " << created.error;
        fs::remove_all(runtime_lock());
    }
    EXPECT_FALSE(fs::exists(runtime_ / "target"));
}

// flock asks for no write access: the user's own read-only lock file still guards (checked under another user's
// id when this runs as root, who could write to it anyway).
TEST_F(NamedMutexTest, UsersOwnReadOnlyLockFileStillGuards) {
    const auto guards = [this] {
        test::write_file(runtime_lock(), "");
        std::filesystem::permissions(runtime_lock(), std::filesystem::perms::owner_read);
        NamedMutexCreated first = create_named_mutex(kName);
        NamedMutexCreated second = create_named_mutex(kName);
        return first.mutex && first.mutex->owned() && second.mutex && second.already_exists ? 0 : 1;
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(guards(), 0);
        return;
    }
    ASSERT_EQ(::chown(runtime_.path().c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(exit_code_as_other_user(guards), 0);
}

TEST_F(NamedMutexTest, SecondCreatorSeesTheMutexHeldUntilReleased) {
    NamedMutexCreated first = create_named_mutex(kName);
    ASSERT_TRUE(first.mutex.has_value()) << first.error;
    EXPECT_FALSE(first.already_exists);
    EXPECT_TRUE(first.mutex->owned());

    NamedMutexCreated second = create_named_mutex(kName);
    ASSERT_TRUE(second.mutex.has_value());
    EXPECT_TRUE(second.already_exists);
    EXPECT_FALSE(second.mutex->owned());
    EXPECT_EQ(second.mutex->wait(30ms), MutexWait::TimedOut);

    first.mutex->release();
    EXPECT_FALSE(first.mutex->owned());
    EXPECT_EQ(second.mutex->wait(test::HANG_GUARD), MutexWait::Acquired);
    EXPECT_TRUE(second.mutex->owned());
}

TEST_F(NamedMutexTest, ClosingTheHandleLetsGo) {
    {
        NamedMutexCreated first = create_named_mutex(kName);
        ASSERT_TRUE(first.mutex && first.mutex->owned());
    }
    NamedMutexCreated again = create_named_mutex(kName);
    ASSERT_TRUE(again.mutex.has_value());
    EXPECT_FALSE(again.already_exists);
}

TEST_F(NamedMutexTest, ReleasingAnUnownedHandleLeavesTheOwnerAlone) {
    NamedMutexCreated owner = create_named_mutex(kName);
    NamedMutexCreated other = create_named_mutex(kName);
    ASSERT_TRUE(owner.mutex && other.mutex);
    other.mutex->release();
    other.mutex.reset();
    EXPECT_TRUE(create_named_mutex(kName).already_exists);
}

TEST_F(NamedMutexTest, SingleInstanceSlotReleasesOnceAndToleratesEmptiness) {
    NamedMutexCreated created = create_named_mutex(kName);
    ASSERT_TRUE(created.mutex && created.mutex->owned());
    store_single_instance_mutex(std::move(*created.mutex));
    EXPECT_TRUE(create_named_mutex(kName).already_exists);

    release_single_instance_mutex();
    EXPECT_FALSE(create_named_mutex(kName).already_exists);
    release_single_instance_mutex();  // empty slot: nothing to do
    EXPECT_EQ(take_single_instance_mutex(), nullptr);
}

TEST_F(NamedMutexTest, SingleInstanceSlotHandsItsHandleToWhoeverTakesIt) {
    NamedMutexCreated created = create_named_mutex(kName);
    ASSERT_TRUE(created.mutex.has_value());
    store_single_instance_mutex(std::move(*created.mutex));
    std::unique_ptr<NamedMutex> taken = take_single_instance_mutex();
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(taken->owned());
    EXPECT_EQ(take_single_instance_mutex(), nullptr);
}

TEST_F(NamedMutexTest, ConcurrentWaiterTakesOverWhenTheOwnerReleases) {
    NamedMutexCreated owner = create_named_mutex(kName);
    NamedMutexCreated waiter = create_named_mutex(kName);
    ASSERT_TRUE(owner.mutex && waiter.mutex);
    std::jthread releaser([&] {
        std::this_thread::sleep_for(50ms);
        owner.mutex->release();
    });
    EXPECT_EQ(waiter.mutex->wait(test::HANG_GUARD), MutexWait::Acquired);
}

}  // namespace
}  // namespace qo
