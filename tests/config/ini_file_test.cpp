/*
 * Tests IniFile parsing, lookup and single-key writes in memory, and the file helpers
 * ReadIniString, WriteIniString, IniFile::load and FileExists on disk. Lookups follow Windows
 * profile rules: names are trimmed and case-insensitive, the first of repeated sections and keys
 * wins, and values are trimmed, unquoted and capped at 254 characters. Writes change only the
 * bytes they must, refuse names and values that would not read back, keep the file's code page and
 * leave the old file whole when they fail.
 */
#include "config/ini_file.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include "config/test_folder.hpp"

#include <csignal>
#include <fstream>

#include "base/atomic_file.hpp"
#include "base/text.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

// Every lookup rule in one file: comments, keys outside sections, repeated sections and
// keys, blanks, quotes, lines without "=".
constexpr const char* kLookupLines[] = {
    "; comment=not a key",
    "orphan=before any section",
    "[VUE]",
    "Facteur_Zoom = 0.25 ",
    "  Zoom_base=0.01",
    ";Hidden=1",
    "Quoted=\"  spaced  \"",
    "Single='x'",
    "Unmatched=\"abc",
    "Lone=\"",
    "Inline=5 ; stays",
    "Equals=a=b",
    "NoEquals",
    "=nameless",
    "Empty=",
    "[vue]",
    "Facteur_Zoom=9",
    "Extra=in the repeated section",
    "[ Brut ]",
    "Increment=2",
    "INCREMENT=3",
    "[COULEUR_OPENGL]",
    "DéfinitionLumières=2",
};

// Ends every line, the last one included, with the given line end, so one table serves both LF and
// CRLF files.
std::string joinLines(std::string_view end) {
  std::string text;
  for (const char* line : kLookupLines)
    text += std::string(line) + std::string(end);
  return text;
}

TEST(IniFileLookup, WindowsProfileRulesWithAnyLineEnd) {
  // Quotes are removed only as a matching pair around the whole value, so Unmatched and Lone keep
  // theirs. A ';' starts a comment only at line start, the first '=' splits key from value, and
  // lines without a key never match. Only the first [VUE] is searched, so Extra in [vue] is not
  // found, nor is orphan before any section. [ Brut ] matches BRUT after trimming, and case
  // folding covers accented letters too.
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"VUE", "Facteur_Zoom", "0.25"},
      {"vue", "FACTEUR_ZOOM", "0.25"},
      {" VUE ", " facteur_zoom ", "0.25"},
      {"VUE", "zoom_base", "0.01"},
      {"VUE", ";Hidden", std::nullopt},
      {"VUE", "Quoted", "  spaced  "},
      {"VUE", "Single", "x"},
      {"VUE", "Unmatched", "\"abc"},
      {"VUE", "Lone", "\""},
      {"VUE", "Inline", "5 ; stays"},
      {"VUE", "Equals", "a=b"},
      {"VUE", "NoEquals", std::nullopt},
      {"VUE", "", std::nullopt},
      {"VUE", "Empty", ""},
      {"VUE", "Extra", std::nullopt},
      {"VUE", "orphan", std::nullopt},
      {"", "orphan", std::nullopt},
      {"BRUT", "Increment", "2"},
      {"COULEUR_OPENGL", "DéfinitionLumières", "2"},
      {"couleur_opengl", "DÉFINITIONLUMIÈRES", "2"},
      {"Absent", "Increment", std::nullopt},
  };
  for (const char* end : {"\n", "\r\n"}) {
    const IniFile ini = IniFile::parse(joinLines(end));
    for (const Case& c : cases) {
      EXPECT_EQ(ini.find(c.section, c.key), c.value)
          << "[" << c.section << "] " << c.key << (end[0] == '\r' ? " CRLF" : " LF");
      // get gives empty text wherever find gives nullopt.
      EXPECT_EQ(ini.get(c.section, c.key), c.value.value_or(""));
    }
  }
}

TEST(IniFileLookup, ValuesReadAsAtMost254Characters) {
  struct Case {
    std::string value;
    std::string read;
  } cases[] = {
      {std::string(254, 'a'), std::string(254, 'a')},
      {std::string(300, 'a'), std::string(254, 'a')},
      {"\"" + std::string(300, 'b') + "\"", std::string(254, 'b')},
  };
  // A quoted value is cut after its quotes are removed, so 300 b's inside quotes still give 254.
  for (const Case& c : cases) {
    EXPECT_EQ(IniFile::parse("[S]\r\nk=" + c.value + "\r\n").get("S", "k"), c.read);
  }
  // Characters, not bytes: a Windows-1252 file of 300 "é" reads as 254 of them.
  std::string accented;
  for (int i = 0; i < 254; ++i)
    accented += "é";
  EXPECT_EQ(IniFile::parse("[S]\r\nk=" + std::string(300, '\xE9')).get("S", "k"), accented);
}

TEST(IniFileWrite, ChangesOnlyWhatItMust) {
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      // In place: spelling and spacing of the key kept, every other byte kept.
      {"; head\r\n[A]\r\nx = 1   \r\n\r\n[Unknown]\nfoo\tbar\n[B]\ny=2", "a", "X", "42",
       "; head\r\n[A]\r\nx = 42\r\n\r\n[Unknown]\nfoo\tbar\n[B]\ny=2"},
      {"[VUE]\nFacteur_zoom=0.1\n", "vue", "FACTEUR_ZOOM", "0.2", "[VUE]\nFacteur_zoom=0.2\n"},
      {"[A]\nk=\n", "A", "k", "v", "[A]\nk=v\n"},
      {"[A]\nk=old\n", "A", "k", "", "[A]\nk=\n"},
      // The first of repeated sections and keys is the one read, so the one written.
      {"[A]\nx=1\nx=2\n[a]\nx=3\n", "A", "x", "4", "[A]\nx=4\nx=2\n[a]\nx=3\n"},
      {"[A]\nx=1\n[a]\nx=2\n", "A", "y", "3", "[A]\nx=1\ny=3\r\n[a]\nx=2\n"},
      // A new key goes after the last key of its section.
      {"[A]\r\nx=1\r\n; note\r\n\r\n[B]\r\n", "A", "y", "2",
       "[A]\r\nx=1\r\ny=2\r\n; note\r\n\r\n[B]\r\n"},
      {"[A]\n\n[B]\n", "A", "k", "v", "[A]\nk=v\r\n\n[B]\n"},
      {"[A]\nx=1", "A", "y", "2", "[A]\nx=1\r\ny=2\r\n"},
      {"x=1\n[A]\n", "A", "x", "2", "x=1\n[A]\nx=2\r\n"},
      // A new section goes at the end, after a blank line.
      {"[A]\nx=1\n", "B", "k", "v", "[A]\nx=1\n\r\n[B]\r\nk=v\r\n"},
      {"[A]\r\nx=1\r\n\r\n", "B", "k", "v", "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
      {"", "B", "k", "v", "[B]\r\nk=v\r\n"},
  };
  // These cases show that a written line always ends in CRLF, even in an LF file. Spaces after the
  // old value are dropped while spacing around '=' stays, and an unterminated last line is ended
  // before a key is added after it. A key before any section does not count as the section's key.
  for (const Case& c : cases) {
    IniFile ini = IniFile::parse(c.before);
    ASSERT_TRUE(ini.set(c.section, c.key, c.value)) << c.before;
    EXPECT_EQ(ini.bytes(), c.after) << c.before;
    // Values read back trimmed, so the written value is compared after trim, both in memory and
    // after reparsing the bytes.
    EXPECT_EQ(ini.find(c.section, c.key), trim(c.value)) << c.before;
    EXPECT_EQ(IniFile::parse(ini.bytes()).find(c.section, c.key), trim(c.value)) << c.before;
  }
}

// Each case would change the file's structure or be unreachable on reading: an empty or multi-line
// section, ']' in a section, a blank key, '=' in a key, '[' or ';' at a key's start, CR in a key,
// or a line break in a value. A refused set leaves the bytes untouched.
TEST(IniFileWrite, RefusesNamesAndValuesThatWouldNotReadBack) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"", "k", "v"},    {"A\nB", "k", "v"},     {"A]", "k", "v"}, {"A", "", "v"},
      {"A", " ", "v"},   {"A", "k=x", "v"},      {"A", "[k", "v"}, {"A", ";k", "v"},
      {"A", "k\r", "v"}, {"A", "k", "v\r\n[B]"},
  };
  const std::string before = "[A]\r\nk=1\r\n";
  for (const Case& c : cases) {
    IniFile ini = IniFile::parse(before);
    EXPECT_FALSE(ini.set(c.section, c.key, c.value)) << c.section << "/" << c.key;
    EXPECT_EQ(ini.bytes(), before);
  }
}

TEST(IniFileWrite, AwkwardValuesReadBack) {
  // These values read back unchanged because only the first '=' splits, only a line's start makes
  // a section or comment, and quotes are stripped only as a pair around the whole value.
  for (const char* value : {"a=b", "[x]", "; c", "\"q\"x", "é€"}) {
    IniFile ini;
    ASSERT_TRUE(ini.set("S", "k", value));
    EXPECT_EQ(IniFile::parse(ini.bytes()).get("S", "k"), value);
  }
}

class IniFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named by test name and process id so different tests and parallel runs do not
    // share files; any leftover from an earlier run is removed first.
    folder_ =
        fs::temp_directory_path() /
        ("tarvelo-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         "-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    file_ = folder_ / "Base.dat";
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload does not throw, so a failed cleanup cannot fail the test.
    fs::remove_all(folder_, ec);
  }
  void put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string bytes(const fs::path& path) const { return readFileBytes(path).value_or("<none>"); }
  size_t entryCount() const {
    // Counts the entries in the test folder, to show a write left no temporary file beside the
    // target.
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }

  fs::path folder_;
  fs::path file_;
};

TEST_F(IniFileOnDisk, AccentedKeysRoundTripInWindows1252) {
  const std::string lights =
      "[COULEUR_OPENGL]\r\nD\xE9"
      "finitionLumi\xE8"
      "res=2\r\n";
  put(file_, lights);
  EXPECT_EQ(ReadIniString("COULEUR_OPENGL", "DéfinitionLumières", file_), "2");
  // The key is matched case-insensitively and keeps the file's spelling; only the value changes,
  // still in the single-byte code page.
  ASSERT_TRUE(WriteIniString("COULEUR_OPENGL", "définitionlumières", "0", file_));
  EXPECT_EQ(bytes(file_),
            "[COULEUR_OPENGL]\r\nD\xE9"
            "finitionLumi\xE8"
            "res=0\r\n");
  // A new section goes after a blank line in the file's single-byte code page; a character that
  // code page cannot hold is written as '?' and reads back as '?'.
  ASSERT_TRUE(WriteIniString("Outil1", "Nom", "Fraise à lèvres 10€ 中", file_));
  EXPECT_EQ(bytes(file_),
            "[COULEUR_OPENGL]\r\nD\xE9"
            "finitionLumi\xE8"
            "res=0\r\n\r\n"
            "[Outil1]\r\nNom=Fraise \xE0 l\xE8vres 10\x80 ?\r\n");
  EXPECT_EQ(ReadIniString("OUTIL1", "nom", file_), "Fraise à lèvres 10€ ?");
}

TEST_F(IniFileOnDisk, AUtf8FileStaysUtf8) {
  // A file that is already valid UTF-8 gets new text as UTF-8, with the added line ending in CRLF.
  put(file_, "[A]\nNom=Décor\n");
  ASSERT_TRUE(WriteIniString("A", "Autre", "è", file_));
  EXPECT_EQ(bytes(file_), "[A]\nNom=Décor\nAutre=è\r\n");
  // A byte-order mark at the start is kept, and the file stays UTF-8.
  put(file_, "\xEF\xBB\xBF[A]\r\n");
  ASSERT_TRUE(WriteIniString("A", "k", "é", file_));
  EXPECT_EQ(bytes(file_), "\xEF\xBB\xBF[A]\r\nk=é\r\n");
}

TEST_F(IniFileOnDisk, WriteCreatesTheFile) {
  // A missing file is created in single-byte form, as the expected bytes show, with no other entry
  // left in the folder.
  ASSERT_TRUE(WriteIniString("COULEUR_OPENGL", "DéfinitionLumières", "2", file_));
  EXPECT_EQ(bytes(file_),
            "[COULEUR_OPENGL]\r\nD\xE9"
            "finitionLumi\xE8"
            "res=2\r\n");
  EXPECT_EQ(entryCount(), 1u);
}

TEST_F(IniFileOnDisk, AFailedWriteLeavesTheOldFile) {
  const std::string old = "; keep me\r\n[BRUT]\r\nIncrement=2\r\n";
  put(file_, old);
  {
    testing::DiskFull limit(8);  // a full disk
    EXPECT_FALSE(WriteIniString("BRUT", "Increment", "1", file_));
  }
  EXPECT_EQ(bytes(file_), old);
  EXPECT_EQ(entryCount(), 1u);

  // A key containing '=' is refused before any write.
  EXPECT_FALSE(WriteIniString("BRUT", "Bad=Key", "1", file_));
  EXPECT_EQ(bytes(file_), old);

  // A path under a regular file, the folder itself and a path in a missing folder each fail
  // without touching the existing file.
  EXPECT_FALSE(WriteIniString("BRUT", "Increment", "1", file_ / "Base.dat"));
  EXPECT_FALSE(WriteIniString("BRUT", "Increment", "1", folder_));
  EXPECT_FALSE(WriteIniString("BRUT", "Increment", "1", folder_ / "absent" / "Base.dat"));
  EXPECT_EQ(bytes(file_), old);
  EXPECT_EQ(entryCount(), 1u);
}

TEST_F(IniFileOnDisk, ReadingWithoutAFileGivesEmptyText) {
  // A missing file and a folder both read as empty text, while load reports nullopt rather than an
  // empty IniFile.
  EXPECT_EQ(ReadIniString("BRUT", "Increment", folder_ / "absent.dat"), "");
  EXPECT_EQ(ReadIniString("BRUT", "Increment", folder_), "");
  EXPECT_EQ(IniFile::load(folder_ / "absent.dat"), std::nullopt);
}

TEST_F(IniFileOnDisk, OneLoadServesManyReads) {
  put(file_, "[Outil1]\nDiametre=10\n[Outil2]\nDiametre=6\n");
  // One load parses the file once; get and hasSection then work on that parsed copy, with section
  // names compared case-insensitively.
  const std::optional<IniFile> ini = IniFile::load(file_);
  ASSERT_TRUE(ini);
  EXPECT_EQ(ini->get("Outil1", "Diametre"), "10");
  EXPECT_EQ(ini->get("Outil2", "Diametre"), "6");
  EXPECT_TRUE(ini->hasSection("outil2"));
  EXPECT_FALSE(ini->hasSection("Outil3"));
}

TEST_F(IniFileOnDisk, FileExistsOnlyForReadableRegularFiles) {
  put(file_, "x");
  const std::string file = file_.string();
  const std::string folder = folder_.string();
  // A trailing slash or backslash after a file's path still counts as that file; folders, missing
  // paths and the empty path do not.
  struct Case {
    std::string path;
    bool exists;
  } cases[] = {
      {file, true},          {file + "\\", true},    {file + "/", true},          {folder, false},
      {folder + "/", false}, {folder + "\\", false}, {folder + "/absent", false}, {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileExists(c.path), c.exists) << c.path;
  if (::geteuid() != 0) {  // permissions do not bind root
    // With no permissions the file cannot be read, so FileExists reports false even though it is a
    // regular file.
    fs::permissions(file_, fs::perms::none);
    EXPECT_FALSE(FileExists(file_));
  }
}

}  // namespace
}  // namespace tarvelo
