/*
 * Tests the process helpers: the running executable's path and folder, the processor count,
 * starting a detached program from a path or from an already open file, and filling buffers with
 * random bytes. The spawn tests run /bin/sh scripts that write to a temporary name and then rename
 * the result. The test polls for the final name, so it never reads a half-written file.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/files.h"
#include "platform/random.h"
#include "support/hang_guard.h"
#include "support/temp_dir.h"

namespace qo {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

TEST(CurrentExe, IsThisTestProgramAndItsFolder) {
    const fs::path exe = current_exe_path();
    EXPECT_TRUE(exe.is_absolute());
    // /proc/self/exe names the running program; equivalent compares the files themselves, not how
    // the paths are spelled.
    EXPECT_TRUE(fs::equivalent(exe, "/proc/self/exe"));
    // launcher_dir is expected to be exactly the executable's folder.
    EXPECT_EQ(launcher_dir(), exe.parent_path());
    EXPECT_GE(processor_count(), 1u);
}

TEST(SpawnDetached, RunsInTheWorkingFolderWithTheArgumentsAsGiven) {
    TempDir dir;
    // After the script come sh's $0 ("sh") and $1 ("a \"b\" c"). The check below needs $1 to
    // arrive as one argument, with its blanks and quotes intact.
    auto pid = spawn_detached("/bin/sh", {"-c", "printf %s \"$1\" > arg.tmp && mv arg.tmp arg.txt", "sh", "a \"b\" c"},
                              dir.path());
    ASSERT_TRUE(pid) << pid.error();
    EXPECT_GT(*pid, 0);
    EXPECT_TRUE(test::eventually([&] { return fs::exists(dir / "arg.txt"); }));
    EXPECT_EQ(test::read_file(dir / "arg.txt"), "a \"b\" c");
}

TEST(SpawnDetached, ReportsWhatKeptTheProgramFromStarting) {
    TempDir dir;
    // No working folder is passed here; a missing program must still give a non-empty error text.
    auto missing = spawn_detached(dir / "no-such-program", {});
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().empty());
    // An existing program with a working folder that does not exist must also fail.
    auto bad_folder = spawn_detached("/bin/true", {}, dir / "no-such-folder");
    EXPECT_FALSE(bad_folder);
}

bool wait_for_file(const fs::path& file) {
    return test::eventually([&] { return fs::exists(file); });
}

TEST(SpawnDetachedFromFile, RunsTheBytesBehindTheHandleEvenAfterThePathWasReplaced) {
    TempDir dir;
    // The handle is opened on a copy of the shell, and then /bin/false is renamed over the same
    // path. Run through the path, /bin/false would write nothing and ran.txt would never appear.
    ASSERT_TRUE(copy_file_replacing("/bin/sh", dir / "game"));
    std::FILE* held = std::fopen((dir / "game").c_str(), "rb");
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(copy_file_replacing("/bin/false", dir / "replacement"));
    ASSERT_TRUE(rename_replace(dir / "replacement", dir / "game"));

    // dir / "." is the working folder, so the script's relative ran.tmp and ran.txt land in dir.
    auto pid = spawn_detached_from_file(held, dir / "game", {"-c", "echo \"$0\" > ran.tmp && mv ran.tmp ran.txt"},
                                        dir / ".");
    // The handle is closed as soon as the call returns, before the test waits for the child's
    // output.
    std::fclose(held);
    ASSERT_TRUE(pid) << pid.error();
    ASSERT_TRUE(wait_for_file(dir / "ran.txt"));
    EXPECT_EQ(test::read_file(dir / "ran.txt"), (dir / "game").string() + "\n");  // its own name as given
}

TEST(RandomBytes, FillsEveryByteWithFreshValues) {
    std::array<std::uint8_t, 64> a{}, b{};
    ASSERT_TRUE(fill_random_bytes(a));
    ASSERT_TRUE(fill_random_bytes(b));
    // Two 64-byte draws are expected to differ; an equal pair from real random output is
    // vanishingly unlikely.
    EXPECT_NE(a, b);
    // An empty span is accepted and reports success.
    EXPECT_TRUE(fill_random_bytes({}));
}

}  // namespace
}  // namespace qo
