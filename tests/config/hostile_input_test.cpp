// INI files written key by key must keep reading the same everywhere else, whatever their
// bytes and whatever bytes are written into them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/atomic_file.hpp"
#include "config/ini_file.hpp"
#include "config/test_folder.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

// Found by fuzzing: a 1252 file whose only byte that is not UTF-8 sat in the value being
// replaced became valid UTF-8, and its other values ("Ã¼") read back as other text ("ü").
TEST(IniHostileInput, WritingAKeyKeepsHowTheOtherKeysRead) {
  // The fuzz target's layout: three lengths, section, key, value, then the file.
  const std::string input =
      readFileBytes(fs::path(TARVELO_TEST_DATA) / "fuzz" / "ini_other_key_reads_as_utf8.bin")
          .value();
  const std::string section = input.substr(3, input[0]);
  const std::string key = input.substr(3 + input[0], input[1]);
  const std::string value = input.substr(3 + input[0] + input[1], input[2]);
  const std::string bytes = input.substr(3 + input[0] + input[1] + input[2]);

  IniFile file = IniFile::parse(bytes);
  EXPECT_EQ(file.get("S", "m"), "Ã¼");
  ASSERT_TRUE(file.set(section, key, value));
  const IniFile reread = IniFile::parse(file.bytes());
  EXPECT_EQ(reread.get("S", "m"), "Ã¼");
  EXPECT_EQ(reread.get("S", "k"), "v");
}

// Bytes that are not UTF-8 written into a UTF-8 file (a 1252 program line's TOOL_DEF)
// would make the whole file read as 1252.
TEST(IniHostileInput, WritingBytesThatAreNotUtf8KeepsAUtf8FileReadable) {
  testing::TestFolder folder;
  const fs::path path = folder.put("Base.dat", "[Outil1]\r\nNom=Ébauche\r\nType=2\r\n");
  ASSERT_TRUE(WriteIniString("Outil1", "Remarque", "\xE9t\xE9", path));
  EXPECT_EQ(ReadIniString("Outil1", "Nom", path), "Ébauche");
  EXPECT_EQ(ReadIniString("Outil1", "Remarque", path), "été");
  ASSERT_TRUE(WriteIniString("Outil\xC9", "Nom", "x", path));
  EXPECT_EQ(ReadIniString("OutilÉ", "Nom", path), "x");
  EXPECT_EQ(ReadIniString("Outil1", "Nom", path), "Ébauche");
}

}  // namespace
}  // namespace tarvelo
