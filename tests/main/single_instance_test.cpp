/*
 * Checks how claim_single_instance chooses between owning the launcher's named mutex and being a
 * second instance. Each case plays the other launcher by holding the mutex itself through
 * create_named_mutex. The fixture releases whatever the claim took after every case, so the next
 * case starts with the mutex free.
 */
#include "main/single_instance.h"

#include <gtest/gtest.h>

#include "platform/named_mutex.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qo {
namespace {

using namespace std::chrono_literals;

class SingleInstance : public ::testing::Test {
protected:
    void TearDown() override { release_single_instance_mutex(); }

    test::TempDir runtime_;
    // Pointing XDG_RUNTIME_DIR at the temporary folder puts the lock there, away from any real
    // launcher.
    test::ScopedEnv env_{"XDG_RUNTIME_DIR", runtime_.path().string()};
    test::ScopedEnv config_{"XDG_CONFIG_HOME", (runtime_ / "config").string()};
    std::filesystem::path old_exe_ = runtime_ / "QoTarmish.old";
};

TEST_F(SingleInstance, FirstClaimOwnsTheMutexUntilItIsReleased) {
    EXPECT_EQ(claim_single_instance(old_exe_).value(), InstanceRole::Owner);
    EXPECT_TRUE(create_named_mutex(SINGLE_INSTANCE_MUTEX).already_exists);
    release_single_instance_mutex();
    EXPECT_FALSE(create_named_mutex(SINGLE_INSTANCE_MUTEX).already_exists);
}

TEST_F(SingleInstance, HeldMutexWithoutOldExecutableMeansSecondInstanceAtOnce) {
    NamedMutexCreated other = create_named_mutex(SINGLE_INSTANCE_MUTEX);
    ASSERT_TRUE(other.mutex && other.mutex->owned());
    // Without an old executable there is no restart to wait for, so the ten-minute limit never
    // comes into play.
    EXPECT_EQ(claim_single_instance(old_exe_, 10min).value(), InstanceRole::SecondInstance);
    EXPECT_EQ(take_single_instance_mutex(), nullptr);
}

TEST_F(SingleInstance, RestartWaitEndsAsSecondInstanceWhenTheOldProcessStays) {
    test::write_file(old_exe_, "antigo");
    NamedMutexCreated other = create_named_mutex(SINGLE_INSTANCE_MUTEX);
    ASSERT_TRUE(other.mutex && other.mutex->owned());
    // The old file makes the claim wait; 50ms keeps that wait short, and the other holder keeps
    // its ownership.
    EXPECT_EQ(claim_single_instance(old_exe_, 50ms).value(), InstanceRole::SecondInstance);
    EXPECT_EQ(take_single_instance_mutex(), nullptr);
    EXPECT_TRUE(other.mutex->owned());
}

// A launcher without the guard could run beside another on the same game folder: it does not start at all.
TEST_F(SingleInstance, LockThatCannotBeOpenedRefusesToStart) {
    // A directory at the lock's path cannot be opened as the lock, so the claim fails with an
    // error naming that path.
    std::filesystem::create_directory(runtime_ / "Global_QoOnline.Launcher.lock");
    const auto claimed = claim_single_instance(old_exe_);
    ASSERT_FALSE(claimed.has_value());
    EXPECT_NE(claimed.error().find("Global_QoOnline.Launcher.lock"), std::string::npos) << claimed.error();
    EXPECT_EQ(take_single_instance_mutex(), nullptr);
}

}  // namespace
}  // namespace qo
