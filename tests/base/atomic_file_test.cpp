/*
 * Tests writeFileAtomically and readFileBytes. Exact bytes are written, with or without a sync to
 * disk. Permissions and symlinks survive a replacement. On a full disk, a folder in the way, a
 * missing parent or a read-only file or folder, the write fails and the old file is kept.
 * folderEntries checks after each write that no temporary file is left behind. Each test works in
 * its own fresh folder under the system temporary directory.
 */
#include "base/atomic_file.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include "config/test_folder.hpp"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <vector>

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and the process id keep concurrent runs apart, and remove_all clears anything
    // a crashed run left behind.
    folder_ =
        fs::temp_directory_path() /
        ("tarvelo-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         "-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ec;
    // One test leaves the folder without write permission, so it is given back before removal. The
    // error_code overloads keep TearDown from throwing.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(folder_, ec);
  }
  void put(const fs::path& path, const std::string& bytes) {
    // Binary mode writes the bytes with no line-ending translation.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::vector<std::string> folderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

using Names = std::vector<std::string>;

// The same replacement whether or not it waits for the disk.
TEST_F(AtomicFileTest, CreatesAndReplacesWithExactBytes) {
  for (const FileSync sync : {FileSync::ToDisk, FileSync::Skip}) {
    const fs::path file = folder_ / "Base.dat";
    // The length is needed because the literal holds a NUL, where the const char* constructor
    // would stop.
    const std::string first("a\0b\r\n\xE9\r", 7);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, first, &error, sync)) << error;
    EXPECT_EQ(readFileBytes(file), first);
    ASSERT_TRUE(writeFileAtomically(file, "second", &error, sync)) << error;
    EXPECT_EQ(readFileBytes(file), "second");
    ASSERT_TRUE(writeFileAtomically(file, "", &error, sync)) << error;
    EXPECT_EQ(readFileBytes(file), "");
    // Only the target remains, so neither mode leaves a temporary beside it.
    EXPECT_EQ(folderEntries(), Names{"Base.dat"});
  }
}

TEST_F(AtomicFileTest, KeepsThePermissionsOfTheOldFile) {
  const fs::path file = folder_ / "Base.dat";
  put(file, "old");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(writeFileAtomically(file, "new"));
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(AtomicFileTest, ReplacesTheFileALinkPointsTo) {
  const fs::path file = folder_ / "real.dat";
  const fs::path link = folder_ / "Base.dat";
  put(file, "old");
  fs::create_symlink(file, link);
  ASSERT_TRUE(writeFileAtomically(link, "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readFileBytes(file), "new");
}

TEST_F(AtomicFileTest, AFullDiskLeavesTheOldFileAndNoTemporary) {
  for (const FileSync sync : {FileSync::ToDisk, FileSync::Skip}) {
    const fs::path file = folder_ / "Base.dat";
    put(file, "old content");
    std::string error;
    bool written = true;
    {
      // The limit lasts only for the braces, so the reads after it are not limited.
      testing::DiskFull limit(16);
      written = writeFileAtomically(file, std::string(4096, 'x'), &error, sync);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFileBytes(file), "old content");
    EXPECT_EQ(folderEntries(), Names{"Base.dat"});
  }
}

TEST_F(AtomicFileTest, AFolderInTheWayIsNotReplaced) {
  const fs::path target = folder_ / "Base.dat";
  fs::create_directory(target);
  put(target / "inside", "kept");
  std::string error;
  EXPECT_FALSE(writeFileAtomically(target, "new", &error));
  EXPECT_FALSE(error.empty());
  // The folder and its contents are kept.
  EXPECT_EQ(readFileBytes(target / "inside"), "kept");
  EXPECT_EQ(folderEntries(), Names{"Base.dat"});
}

TEST_F(AtomicFileTest, AMissingFolderFails) {
  const fs::path notAFolder = folder_ / "plain";
  put(notAFolder, "x");
  std::string error;
  EXPECT_FALSE(writeFileAtomically(notAFolder / "Base.dat", "new", &error));
  EXPECT_FALSE(error.empty());
  // The error pointer is optional, and this call passes none.
  EXPECT_FALSE(writeFileAtomically(folder_ / "absent" / "Base.dat", "new"));
  EXPECT_EQ(folderEntries(), Names{"plain"});
}

TEST_F(AtomicFileTest, ReadOnlyFileOrFolderIsNotReplaced) {
  // Root ignores permission bits, so the failures below would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const fs::path file = folder_ / "Base.dat";
  put(file, "old");
  // A rename would replace a read-only file in a writable folder, yet the test expects the write
  // to be refused.
  fs::permissions(file, fs::perms::owner_read);
  EXPECT_FALSE(writeFileAtomically(file, "new"));
  EXPECT_EQ(readFileBytes(file), "old");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  // With the folder read-only no temporary can be made there; TearDown gives write permission
  // back.
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(writeFileAtomically(file, "new"));
  EXPECT_EQ(readFileBytes(file), "old");
}

TEST_F(AtomicFileTest, ReadingAMissingFileOrAFolderGivesNothing) {
  EXPECT_EQ(readFileBytes(folder_ / "absent"), std::nullopt);
  // A folder is not a file, so it reads as nullopt and not as empty bytes.
  EXPECT_EQ(readFileBytes(folder_), std::nullopt);
}

}  // namespace
}  // namespace tarvelo
