#include <gtest/gtest.h>

#include "config/ini_file.hpp"

namespace tarvelo {
namespace {

// Keys added one after the other, at the end of the file and inside earlier sections, must be
// found exactly as a fresh reading of the written text finds them.
TEST(IniFileGrowth, AddedKeysReadAsAFreshParseReadsThem) {
  IniFile file = IniFile::parse("; head\r\n[Outil1]\r\nType=2\r\n\r\n[LIB_OUTIL]\r\nNb_Outil=1");
  for (int n = 1; n <= 300; ++n) {
    const std::string section = "Outil" + std::to_string(n);
    for (const char* key : {"Nom", "Diametre", "Type", "LG"})
      ASSERT_TRUE(file.set(section, key, section + key));
    if (n % 50 == 0) {
      ASSERT_TRUE(file.set("lib_outil", "Nom" + std::to_string(n), "x"));
    }
  }
  ASSERT_TRUE(file.set("Outil1", "Type", "3"));
  const IniFile fresh = IniFile::parse(file.bytes());
  for (int n = 1; n <= 300; ++n) {
    const std::string section = "Outil" + std::to_string(n);
    for (const char* key : {"Nom", "Diametre", "LG"})
      EXPECT_EQ(file.find(section, key), fresh.find(section, key)) << section << key;
    EXPECT_EQ(file.get(section, "Nom"), section + "Nom");
    EXPECT_EQ(file.keyCount(section), fresh.keyCount(section)) << section;
  }
  EXPECT_EQ(file.get("OUTIL1", "type"), "3");
  EXPECT_EQ(fresh.get("LIB_OUTIL", "Nom300"), "x");
  EXPECT_EQ(fresh.get("LIB_OUTIL", "Nb_Outil"), "1");
  EXPECT_EQ(file.blocks().size(), fresh.blocks().size());
  EXPECT_EQ(IniFile::parse(fresh.bytes()).bytes(), file.bytes());
}

}  // namespace
}  // namespace tarvelo
