/*
 * Checks the INI profile reader and writer against files built in a fresh temporary folder for
 * each test. Each test writes a file's raw bytes with write_file, calls ini_read_string,
 * ini_read_int or ini_write_string, and compares the result, or the exact bytes read back with
 * read_file, with what is expected. Reads are expected to match section and key names without
 * regard to letter case or surrounding blanks, and to take the first match. Writes must change
 * only the one line, add a missing key to its section or add a missing section, and leave every
 * other byte alone.
 */
#include "platform/ini_profile.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qo {
namespace {
namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

class IniProfile : public ::testing::Test {
protected:
    test::TempDir dir;
    // Declared after dir so that it can be initialised from it; the file does not exist until a
    // test writes it.
    fs::path file = dir / "config.ini";
};

TEST_F(IniProfile, ReadsTheFirstMatchIgnoringLetterCaseAndBlanks) {
    // The byte-order mark, the Limit before any section and the Limit in [Video] must not be taken
    // for FPS. "  [ fps ]  " counts as FPS once trimmed and matched without case, so its padded
    // LIMIT line is the first match, and Limit=3 and the later [FPS] Limit=4 are never reached.
    write_file(file,
               "\xEF\xBB\xBF"
               "Limit=1\r\n"
               "[Video]\r\n"
               "Limit=2\r\n"
               "  [ fps ]  \r\n"
               "other = x\r\n"
               "  LIMIT  =  144  \r\n"
               "Limit=3\r\n"
               "[FPS]\r\n"
               "Limit=4\r\n");
    // The value comes back without its blanks: "  144  " gives "144".
    EXPECT_EQ(ini_read_string(file, "FPS", "Limit"), "144");
    EXPECT_EQ(ini_read_int(file, "FPS", "Limit", 300), 144);
    // Keys also match without case: limit finds Limit=2 in [Video], not the section-less Limit=1
    // above it.
    EXPECT_EQ(ini_read_int(file, "Video", "limit", 300), 2);
    EXPECT_EQ(ini_read_string(file, "FPS", "Missing"), std::nullopt);
    // A missing section or a missing file gives the default, 300, not 0.
    EXPECT_EQ(ini_read_int(file, "Nowhere", "Limit", 300), 300);
    EXPECT_EQ(ini_read_int(dir / "missing.ini", "FPS", "Limit", 300), 300);
}

TEST_F(IniProfile, IntegerReadingRules) {
    // Each call rewrites the whole file, so every case starts from a single [FPS] line with only
    // this value.
    auto read = [&](std::string_view value) {
        write_file(file, "[FPS]\nLimit=" + std::string(value) + "\n");
        return ini_read_int(file, "FPS", "Limit", 300);
    };
    // An empty or all-blank value gives the default, while text with no leading number gives 0
    // (the "fast" case).
    EXPECT_EQ(read(""), 300);
    EXPECT_EQ(read("   "), 300);
    // Surrounding double quotes are dropped before the number is read.
    EXPECT_EQ(read("\"60\""), 60);
    EXPECT_EQ(read("+75"), 75);
    EXPECT_EQ(read("-20"), -20);
    // Only the leading digits count; the trailing "fps" is ignored.
    EXPECT_EQ(read("90fps"), 90);
    EXPECT_EQ(read("fast"), 0);
    // Out-of-range values are clamped to the int limits instead of wrapping.
    EXPECT_EQ(read("99999999999"), 2147483647);
    EXPECT_EQ(read("-99999999999"), -2147483647 - 1);
}

TEST_F(IniProfile, WriteReplacesInPlaceAndKeepsEveryOtherByte) {
    // Two sections match FPS here, the lower-case [fps] first. The write must hit only its padded
    // limit line and leave the later [FPS] Limit=30 and the missing final newline as they are.
    const std::string before =
        "; game settings\r\n"
        "[Video]\r\n"
        "Width = 1280\r\n"
        "[fps]\r\n"
        "  limit = 60   \r\n"
        "Vsync=1\r\n"
        "[FPS]\r\n"
        "Limit=30";
    write_file(file, before);
    // The rewritten line loses its leading and trailing blanks and the blanks around '=', and
    // keeps the CRLF of the line it replaced.
    ASSERT_TRUE(ini_write_string(file, "FPS", "Limit", "360"));
    EXPECT_EQ(read_file(file),
              "; game settings\r\n"
              "[Video]\r\n"
              "Width = 1280\r\n"
              "[fps]\r\n"
              "  limit=360\r\n"
              "Vsync=1\r\n"
              "[FPS]\r\n"
              "Limit=30");
}

TEST_F(IniProfile, WriteAddsTheKeyAtTheEndOfItsSectionOrTheSectionAtTheEnd) {
    // The blank line separates [FPS] from [Sound]; the new key must go right after Vsync=1, before
    // that blank line.
    write_file(file, "[FPS]\nVsync=1\n\n[Sound]\nOn=1");
    ASSERT_TRUE(ini_write_string(file, "fps", "Limit", "144"));
    EXPECT_EQ(read_file(file), "[FPS]\nVsync=1\nLimit=144\n\n[Sound]\nOn=1");

    // There is no Net section, so the test expects it at the end: a newline is added after the
    // final On=1, and the new lines end in "\n".
    ASSERT_TRUE(ini_write_string(file, "Net", "Port", "7000"));
    EXPECT_EQ(read_file(file), "[FPS]\nVsync=1\nLimit=144\n\n[Sound]\nOn=1\n[Net]\nPort=7000\n");
    EXPECT_EQ(ini_read_int(file, "FPS", "Limit", 0), 144);
}

TEST_F(IniProfile, WriteCreatesAMissingFileButNotItsFolder) {
    // A file that does not exist is created with CRLF line endings.
    ASSERT_TRUE(ini_write_string(file, "FPS", "Limit", "300"));
    EXPECT_EQ(read_file(file), "[FPS]\r\nLimit=300\r\n");
    // The missing Data/Custom folders are not created, so the write reports failure.
    EXPECT_FALSE(ini_write_string(dir / "Data/Custom/config.ini", "FPS", "Limit", "300"));
    EXPECT_FALSE(fs::exists(dir / "Data"));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A rename would replace the file whatever its mode: the write is refused before, even for the superuser.
TEST_F(IniProfile, ReadOnlyFileIsNeitherReplacedNorRewritten) {
    write_file(file, "[FPS]\nLimit=60\n");
    // Read-only for every class of user; the existing comment above explains why the mode alone
    // must stop the write.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The failure must carry this exact error text.
    EXPECT_EQ(ini_write_string(file, "FPS", "Limit", "30"), std::unexpected(std::string("acesso negado")));
    EXPECT_EQ(read_file(file), "[FPS]\nLimit=60\n");
    // The mode must be left as it was, not loosened to write the file and then restored.
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // No temporary or backup file may be left beside config.ini.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace qo
