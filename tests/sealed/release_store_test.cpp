/*
 * Tests the release store. It covers finding the active release from the active-release record and
 * its verified release.kxm, the path guards that keep every write inside the game folder and
 * refuse symbolic links, the clean-up of leftover temporary download files, the pruning of old
 * folders under Versions, records replaced whole through a .next file, and the update lock. Each
 * test builds real folders, links and, for pruning, a sleeping child process inside temporary
 * directories. Guard results are compared word for word against the error texts below.
 */
#include "sealed/release_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/process.h"
#include "sealed/release_list.h"
#include "support/hang_guard.h"
#include "support/release_builder.h"
#include "support/temp_dir.h"
#include "support/test_keys.h"

namespace qo {
namespace {

namespace fs = std::filesystem;
using test::test_release_key;

// The exact error text ensure_inside_root gives for a path outside the root.
constexpr const char* OUTSIDE = "o arquivo está fora da pasta do QoFenro.";
// The exact error text for a path that passes through a symbolic link.
constexpr const char* REDIRECTED = "a pasta do QoFenro não aceita redirecionamentos locais.";
// Twenty-four lowercase hex digits, the suffix length is_tmp_file_name accepts; 23 or 25 digits
// are refused.
const std::string TMP_HEX(24, 'a');

// Folds success and failure into one string, "inside" or the error text, so a single EXPECT_EQ
// checks both the outcome and the message.
std::string guard(const fs::path& root, const fs::path& path) {
    auto result = ensure_inside_root(root, path);
    return result ? "inside" : result.error();
}

// ---- active release ----

class ActiveReleaseStore : public ::testing::Test {
protected:
    void SetUp() override { release = test::build_test_release(test::sample_client("a")); }
    // Returns only the folder; when there is no valid record, load_active_release answers with the
    // root itself.
    fs::path load() const { return load_active_release(root.path(), test_release_key()).folder; }
    // Writes the text exactly as given, with no newline added, so tests can plant malformed
    // records.
    void record(const std::string& text) const { test::write_file(root / "active-release", text); }
    test::TempDir root;
    test::PublishedRelease release;
};

TEST_F(ActiveReleaseStore, RecordedReleaseWithItsVerifiedListIsActive) {
    fs::path folder = test::install_test_release(release, root.path());
    EXPECT_EQ(folder, root / ("Versions/" + release.release_id));
    EXPECT_EQ(load(), folder);
}

TEST_F(ActiveReleaseStore, DamagedOrMissingRecordFallsBackToTheRoot) {
    EXPECT_EQ(load(), root.path());  // nothing recorded
    test::install_test_release(release, root.path());
    // None of these is exactly the installed release's identifier: one has a trailing newline, one
    // is a character short, and two are 32-character strings of another form. Each must fall back
    // to the root.
    for (const std::string& bad : std::vector<std::string>{release.release_id + "\n", release.release_id.substr(1),
                                   "0123456789ABCDEF0123456789ABCDEF", std::string(32, 'g')}) {
        record(bad);
        EXPECT_EQ(load(), root.path()) << bad;
    }
}

TEST_F(ActiveReleaseStore, FolderMustHoldAVerifiedListOfTheSameRelease) {
    test::install_test_release(release, root.path());
    const fs::path list = root / ("Versions/" + release.release_id + "/release.kxm");

    auto other = test::build_test_release(test::sample_client("b"));
    test::write_file(list, other.list_bytes);  // verifies, but names another release
    EXPECT_EQ(load(), root.path());

    std::string tampered = release.list_bytes;
    // A single flipped bit at byte 12 must also make the list fail verification.
    tampered[12] ^= 0x01;
    test::write_file(list, tampered);
    EXPECT_EQ(load(), root.path());

    // With no list at all, the folder is refused even though the record still names it.
    fs::remove(list);
    EXPECT_EQ(load(), root.path());

    record(other.release_id);  // a record naming a folder that does not exist
    EXPECT_EQ(load(), root.path());
}

TEST_F(ActiveReleaseStore, LinksOnTheWayAreNotFollowed) {
    test::TempDir elsewhere;
    test::install_test_release(release, elsewhere.path());
    // The record itself is a link to a valid record elsewhere.
    fs::create_directory_symlink(elsewhere / "Versions", root / "Versions");
    fs::create_symlink(elsewhere / "active-release", root / "active-release");
    EXPECT_EQ(load(), root.path());
    // A real record, but the Versions folder is a link.
    fs::remove(root / "active-release");
    record(release.release_id);
    EXPECT_EQ(load(), root.path());
}

// ---- path guard ----

TEST(PathGuard, InsideOutsideAndCommonPrefixes) {
    test::TempDir dir;
    // Naming the root "Jogo" makes the sibling "Jogo2" share its prefix as a string, so a plain
    // prefix comparison would wrongly call it inside.
    const fs::path root = dir / "Jogo";
    fs::create_directories(root);
    EXPECT_EQ(guard(root, root), "inside");
    EXPECT_EQ(guard(root, root / "Versions/abc/Data/missing.txt"), "inside");  // not existing yet is fine
    EXPECT_EQ(guard(root, dir / "Jogo2/x"), OUTSIDE);
    EXPECT_EQ(guard(root, dir / "Jogo2"), OUTSIDE);
    EXPECT_EQ(guard(root, dir.path()), OUTSIDE);
    EXPECT_EQ(guard(root, dir / "Jogo/../Jogo2/x"), OUTSIDE);
    EXPECT_EQ(guard(root, dir / "Jogo/a/../../Jogo2"), OUTSIDE);
    // "Jogo/./a" would resolve to a place inside the root, yet it is refused, so a "." or ".."
    // component is enough to fail; no lexical resolution happens first.
    EXPECT_EQ(guard(root, dir / "Jogo/./a"), OUTSIDE);
    // Separators are compared after collapsing repeats and trailing ones.
    EXPECT_EQ(guard(root.string() + "/", root.string() + "//Data///x/"), "inside");
    // File names are case-sensitive here: another spelling is another folder.
    EXPECT_EQ(guard(root, dir / "JOGO/x"), OUTSIDE);
    // Repeated separators collapse and trailing ones are dropped, so "/" becomes the empty string.
    EXPECT_EQ(normalize_path_for_compare("/a//b///c/"), "/a/b/c");
    EXPECT_EQ(normalize_path_for_compare("/"), "");
}

TEST(PathGuard, SymbolicLinkAnywhereOnTheWayIsRefusedEvenWhenItPointsInside) {
    test::TempDir root;
    fs::create_directories(root / "Versions/real/Data");
    test::write_file(root / "Versions/real/Data/file.txt", "x");
    fs::create_directory_symlink(root / "Versions/real", root / "Versions/link");
    // A link anywhere on the way is refused, even one that points back inside. This holds whether
    // the rest of the path exists, is the link itself, or names a file not yet created.
    EXPECT_EQ(guard(root.path(), root / "Versions/link/Data/file.txt"), REDIRECTED);
    EXPECT_EQ(guard(root.path(), root / "Versions/link"), REDIRECTED);
    EXPECT_EQ(guard(root.path(), root / "Versions/link/new-file"), REDIRECTED);
    fs::create_symlink(root / "Versions/real/Data/file.txt", root / "Versions/real/Data/alias.txt");
    // A link as the last component is refused too, while its target through its real path stays
    // inside.
    EXPECT_EQ(guard(root.path(), root / "Versions/real/Data/alias.txt"), REDIRECTED);
    EXPECT_EQ(guard(root.path(), root / "Versions/real/Data/file.txt"), "inside");

    // The way to a file, without the file itself: a link in the file's own place is the file (to be replaced),
    // a link above it is still a way out. The root itself is no file's place.
    const auto way = [&](const fs::path& path) {
        // Checks only the components above the last one; the last one may be a link, because that
        // is the file about to be replaced.
        auto result = ensure_way_inside_root(root.path(), path);
        return result ? "inside" : result.error();
    };
    EXPECT_EQ(way(root / "Versions/real/Data/alias.txt"), "inside");
    EXPECT_EQ(way(root / "Versions/link"), "inside");
    EXPECT_EQ(way(root / "Versions/link/Data/file.txt"), REDIRECTED);
    EXPECT_EQ(way(root / "Versions/link/new-file"), REDIRECTED);
    EXPECT_EQ(way(root.path()), OUTSIDE);
    EXPECT_EQ(way(root / "Versions/../../x"), OUTSIDE);
}

TEST(PathGuard, RootItselfMayBeReachedThroughALink) {
    // The root is never inspected: a game folder that is itself a link still works.
    test::TempDir dir;
    fs::create_directories(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "game");
    // The root "game" is a link to "real", and a path below it is still accepted.
    EXPECT_EQ(guard(dir / "game", dir / "game/Data/x"), "inside");
}

TEST(ReleasePaths, ListPathsBecomeNativeComponents) {
    const fs::path base = "/games/qo";
    EXPECT_EQ(release_path_to_pathbuf(base, "Data/Custom/config.ini"), fs::path("/games/qo/Data/Custom/config.ini"));
    // Leading, repeated and trailing slashes are dropped. Without this, std::filesystem's
    // operator/ with "/Data" would discard the base and give an absolute path.
    EXPECT_EQ(release_path_to_pathbuf(base, "/Data//Macro.txt/"), fs::path("/games/qo/Data/Macro.txt"));
    EXPECT_EQ(release_path_to_pathbuf(base, "Main.exe"), fs::path("/games/qo/Main.exe"));
    // The folder is base/Versions/<id>; the identifier is used as given.
    EXPECT_EQ(release_folder_path(base, "0123"), fs::path("/games/qo/Versions/0123"));
}

// ---- clean-up of temporary files ----

TEST(TmpCleanup, NameRules) {
    EXPECT_TRUE(is_tmp_file_name("Main.exe.tmp-" + TMP_HEX));
    // Only the last ".tmp-" marker is examined, so the earlier ".tmp-x" does not matter.
    EXPECT_TRUE(is_tmp_file_name("a.tmp-x.tmp-0123456789abcdef01234567"));  // the last marker decides
    EXPECT_FALSE(is_tmp_file_name("Main.exe.tmp-" + TMP_HEX.substr(1)));
    EXPECT_FALSE(is_tmp_file_name("Main.exe.tmp-" + TMP_HEX + "a"));
    // The suffix has the right length of 24 characters, but an uppercase digit makes it fail.
    EXPECT_FALSE(is_tmp_file_name("Main.exe.tmp-" + TMP_HEX.substr(1) + "A"));
    // A valid marker followed by a later ".tmp-1" fails, because the last marker decides.
    EXPECT_FALSE(is_tmp_file_name("Main.exe.tmp-" + TMP_HEX + ".tmp-1"));
    EXPECT_FALSE(is_tmp_file_name("Main.exe"));
}

TEST(TmpCleanup, RemovesLeftoversWhereDownloadsHappenAndNothingElse) {
    test::TempDir root;
    const std::string tmp = ".tmp-" + TMP_HEX;
    const fs::path folder = root / "release";
    // The deepest leftovers sit four folders down, in Data/a/b/c. The kept file one folder deeper
    // marks where the walk stops.
    const std::vector<std::string> removed = {
        "Main.exe" + tmp, "Data/Macro.txt" + tmp, "Assets/a/b/c/deep.kxd" + tmp, "Data/a/b/c/deep" + tmp};
    const std::vector<std::string> kept = {
        "Main.exe",
        "Main.exe.tmp-" + TMP_HEX.substr(1),
        "Main.exe.tmp-" + TMP_HEX + "0",
        "Main.exe.tmp-" + TMP_HEX.substr(1) + "F",
        "Logs/Main.exe" + tmp,          // only Data and Assets are entered
        "assets/x" + tmp,               // exact case
        "Data/a/b/c/d/too-deep" + tmp,  // five levels below the release folder
    };
    for (const auto& name : removed) test::write_file(folder / name, "x");
    for (const auto& name : kept) test::write_file(folder / name, "x");
    // A link inside Data to a folder with leftovers is not followed, and the link itself stays.
    test::write_file(root / ("outside/victim" + tmp), "x");
    fs::create_directory_symlink(root / "outside", folder / "Data/link");
    test::write_file(root / "outside-file", "x");
    fs::create_symlink(root / "outside-file", folder / ("Data/file-link" + tmp));

    // Top-level leftovers such as Main.exe.tmp-… go as well, so the release folder's own level is
    // cleaned along with the Data and Assets subtrees.
    cleanup_tmp_files(folder);
    for (const auto& name : removed) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::exists(root / ("outside/victim" + tmp)));
    EXPECT_TRUE(fs::is_symlink(folder / ("Data/file-link" + tmp)));
    EXPECT_TRUE(fs::exists(root / "outside-file"));
}

// ---- pruning ----

// A process that keeps its current folder inside `folder` until it is stopped.
class ProcessInside {
public:
    // Starts `sleep 300` with its working directory in `folder`, then waits until folder_is_busy
    // reports it, so pruning later sees the folder as in use.
    explicit ProcessInside(const fs::path& folder) {
        auto pid = spawn_detached("sleep", {"300"}, folder);
        // If the spawn fails, pid_ stays -1 and running() is false; the test asserts on that
        // instead of pruning a folder nobody is using.
        if (pid) pid_ = *pid;
        if (pid_ > 0) test::eventually([&] { return folder_is_busy(folder); });
    }
    ~ProcessInside() {
        // Starts a separate `kill` for the pid and does not wait for it to finish.
        if (pid_ > 0) (void)spawn_detached("kill", {std::to_string(pid_)});
    }
    bool running() const { return pid_ > 0; }

private:
    int pid_ = -1;
};

TEST(PruneReleases, RemovesOldReleasesAndKeepsBusyKeptAndForeignFolders) {
    test::TempDir root;
    // The keep, idle and busy names are 32 lowercase characters. The 32 'D's, 31 'e's, "notes" and
    // "plain-file" created below are expected to survive as folders and files that are not
    // releases.
    const std::string keep(32, 'a');
    const std::string idle(32, 'b');
    const std::string busy(32, 'c');
    const fs::path versions = root / "Versions";
    for (const std::string& id : {keep, idle, busy}) test::write_file(versions / id / "Main.exe", "game " + id);
    test::write_file(versions / idle / "Data/deep/file.txt", "x");
    test::write_file(versions / "notes/readme.txt", "x");
    test::write_file(versions / std::string(32, 'D') / "Main.exe", "x");
    test::write_file(versions / (std::string(31, 'e')) / "Main.exe", "x");
    test::write_file(versions / "plain-file", "x");

    fs::create_directories(versions / busy / "Data");
    // The process sits in the Data subfolder, yet the release folder above it counts as busy, as
    // the next assertion checks.
    ProcessInside game_in_data(versions / busy / "Data");
    ASSERT_TRUE(game_in_data.running());
    ASSERT_TRUE(folder_is_busy(versions / busy));

    prune_release_folders(root.path(), keep);
    EXPECT_TRUE(fs::exists(versions / keep / "Main.exe"));
    EXPECT_FALSE(fs::exists(versions / idle));
    EXPECT_TRUE(fs::exists(versions / busy / "Main.exe"));  // its game still runs
    EXPECT_TRUE(fs::exists(versions / "notes/readme.txt"));
    EXPECT_TRUE(fs::exists(versions / std::string(32, 'D') / "Main.exe"));
    EXPECT_TRUE(fs::exists(versions / std::string(31, 'e') / "Main.exe"));
    EXPECT_TRUE(fs::exists(versions / "plain-file"));
}

TEST(PruneReleases, NeverReachesThroughLinks) {
    test::TempDir root;
    test::TempDir outside;
    test::write_file(outside / "precious/Main.exe", "not ours");
    test::write_file(outside / "precious/data.bin", "not ours");
    const fs::path versions = root / "Versions";
    fs::create_directories(versions);
    // A release-named link to a foreign folder fails the guard and is left alone.
    fs::create_directory_symlink(outside / "precious", versions / std::string(32, '1'));
    // An old release holding a link to a foreign folder: the link goes, the foreign files stay.
    test::write_file(versions / std::string(32, '2') / "Main.exe", "old");
    fs::create_directory_symlink(outside / "precious", versions / std::string(32, '2') / "Data");

    // The kept identifier names no folder present, so both release-named entries are candidates
    // for removal.
    prune_release_folders(root.path(), std::string(32, 'f'));
    EXPECT_TRUE(fs::is_symlink(versions / std::string(32, '1')));
    // The whole old folder goes, and the Data link inside it is removed as a link; the foreign
    // files behind it remain.
    EXPECT_FALSE(fs::exists(versions / std::string(32, '2')));
    EXPECT_TRUE(fs::exists(outside / "precious/Main.exe"));
    EXPECT_TRUE(fs::exists(outside / "precious/data.bin"));
}

TEST(PruneReleases, MissingVersionsFolderIsQuiet) {
    test::TempDir root;
    // With no Versions folder, pruning reports nothing and does not create one.
    prune_release_folders(root.path(), std::string(32, 'a'));
    EXPECT_FALSE(fs::exists(root / "Versions"));
}

// ---- records, lock ----

TEST(ReleaseRecords, ReplacedWholeThroughANextFile) {
    test::TempDir root;
    const std::string id(32, '7');
    // The record is written through active-release.next and then replaced, which leaves no .next
    // behind, as checked below.
    ASSERT_TRUE(write_active_release(root.path(), id));
    EXPECT_EQ(test::read_file(root / "active-release"), id);
    ASSERT_TRUE(write_active_release(root.path(), std::string(32, '8')));
    EXPECT_EQ(test::read_file(root / "active-release"), std::string(32, '8'));
    EXPECT_FALSE(fs::exists(root / "active-release.next"));

    const fs::path folder = release_folder_path(root.path(), id);
    fs::create_directories(folder);
    // Takes the game root together with the folder so the folder can be guarded against it, as the
    // next test shows.
    ASSERT_TRUE(write_release_list(root.path(), folder, "list bytes"));
    EXPECT_EQ(test::read_file(folder / "release.kxm"), "list bytes");
    EXPECT_FALSE(fs::exists(folder / "release.kxm.next"));
}

TEST(ReleaseRecords, GuardedAgainstLinksAndMissingFolders) {
    test::TempDir root;
    test::TempDir outside;
    fs::create_directories(root / "Versions");
    fs::create_directory_symlink(outside.path(), root / "Versions/linked");
    // A linked release folder is refused before anything is written, so no .next appears behind
    // the link.
    EXPECT_EQ(write_release_list(root.path(), root / "Versions/linked", "x").error(), REDIRECTED);
    EXPECT_FALSE(fs::exists(outside / "release.kxm.next"));
    EXPECT_EQ(write_release_list(root.path(), outside.path(), "x").error(), OUTSIDE);

    // A folder that does not exist fails with the system's own text, not with one of the guard's
    // texts.
    auto missing = write_release_list(root.path(), root / "Versions/absent", "x");
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().empty());  // the system's text
}

TEST(ReleaseRecords, PlantedLinkAtTheNextNameIsRemovedNotWrittenThrough) {
    test::TempDir root;
    test::TempDir outside;
    test::write_file(outside / "victim", "outside the game");
    // A link planted at the .next name is removed instead of written through. symlink_status below
    // makes sure not even a dangling link is left.
    fs::create_symlink(outside / "victim", root / "active-release.next");
    EXPECT_TRUE(write_active_release(root.path(), std::string(32, '7')));
    EXPECT_EQ(test::read_file(outside / "victim"), "outside the game");
    EXPECT_EQ(test::read_file(root / "active-release"), std::string(32, '7'));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "active-release.next")));
}

TEST(UpdateLock, PlantedLinkIsNotFollowed) {
    test::TempDir root;
    test::TempDir outside;
    // The lock's name is a link to a file that does not exist; acquiring fails without creating
    // that file.
    fs::create_symlink(outside / "made-by-the-lock", root / "update.lock");
    EXPECT_FALSE(acquire_update_lock(root.path()));
    EXPECT_FALSE(fs::exists(outside / "made-by-the-lock"));
}

TEST(UpdateLock, SecondHolderFailsAtOnce) {
    test::TempDir dir;
    // This path does not exist yet; acquiring creates the folders and the lock file.
    const fs::path root = dir / "new/game";
    auto first = acquire_update_lock(root);
    ASSERT_TRUE(first) << first.error();
    EXPECT_TRUE(fs::exists(root / "update.lock"));
    // Fails immediately, even from the same process, while the first lock is held.
    auto second = acquire_update_lock(root);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "outra atualização do QoFenro está em andamento.");
    { FileLock released = std::move(*first); }
    EXPECT_TRUE(acquire_update_lock(root));
}

}  // namespace
}  // namespace qo
