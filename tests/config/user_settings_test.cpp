/*
 * Tests how user settings are loaded, defaulted, validated and written back to an INI file, and
 * how each language's message table is chosen. Each fixture test points the session's settings
 * file into a "tarvelo" subfolder of a fresh scratch folder, and that subfolder does not exist
 * yet. CheckLocaleAndLoadSettings fills setup.user and setup.texts from that file.
 * SaveUserSettings writes the whole set back and creates the folder. SaveUserSetting and
 * GetUserSetting read or write one key directly by path. The free tests cover the text tables, the
 * choice of settings path from the environment, and the decimal separator.
 */
#include "config/user_settings.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>

#include "app/session.hpp"
#include "base/text_table.hpp"
#include "config/ini_file.hpp"
#include "config/test_folder.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using testing::crlf;
using testing::TestFolder;

class UserSettingsTest : public ::testing::Test {
 protected:
  // The subfolder is left uncreated on purpose: the first load must see no file, and only a save
  // may create the folder.
  void SetUp() override { session.setup.settingsFile = folder / "tarvelo" / "settings.ini"; }
  TestFolder folder;
  RecordingUi ui;
  // The Session takes a reference to ui, so ui must be declared above it; members are built in
  // declaration order.
  Session session{ui};
};

TEST_F(UserSettingsTest, NoFileGivesTheDefaultsAndTheDefaultTexts) {
  CheckLocaleAndLoadSettings(session.setup);
  const UserSettings& s = session.setup.user;
  EXPECT_EQ(s.Couleur_Piece, 33023);
  EXPECT_EQ(s.Couleur_Digit, 255);
  EXPECT_EQ(s.Couleur_Ecran, 0);
  EXPECT_EQ(s.MYLangId, 1036);
  // The table of language 0 is empty: the texts come from the default language.
  EXPECT_EQ(session.setup.texts.languageId, 0);
  // Language 0 has no table of its own, so Msg falls back to the default texts instead of failing.
  EXPECT_TRUE(session.setup.texts.entries.empty());
  EXPECT_EQ(session.Msg(100), "Vous devez relancer le programme pour avoir les bons réglages");
  // An id that no table holds gives an empty string rather than an error.
  EXPECT_EQ(session.Msg(4242), "");
  EXPECT_FALSE(fs::exists(session.setup.settingsFile));

  // Written back when the configuration window closes, folder included.
  ASSERT_TRUE(SaveUserSettings(session.setup, session.ui));
  // Only these four keys are written, in this order, each line ending in CR LF. The tolerance,
  // rapids and node-limit keys stay out while they have never been set.
  EXPECT_EQ(TestFolder::bytes(session.setup.settingsFile),
            crlf({"[Halvicor]", "Couleur_Piece=33023", "Couleur_Digit=255", "Couleur_Ecran=0",
                  "MYLangId=1036"}));
}

TEST_F(UserSettingsTest, StoredValuesAndLanguage) {
  // SaveUserSetting works on a bare path and creates the file itself. GetUserSetting below matches
  // key names without regard to case, and gives "" for a missing key or an empty path.
  ASSERT_TRUE(SaveUserSetting(session.setup.settingsFile, "MYLangId", "1033"));
  ASSERT_TRUE(SaveUserSetting(session.setup.settingsFile, "Couleur_Ecran", "65280"));
  EXPECT_EQ(GetUserSetting(session.setup.settingsFile, "mylangid"), "1033");
  EXPECT_EQ(GetUserSetting(session.setup.settingsFile, "Absent"), "");
  EXPECT_EQ(GetUserSetting({}, "MYLangId"), "");
  CheckLocaleAndLoadSettings(session.setup);
  EXPECT_EQ(session.setup.user.MYLangId, 1033);
  EXPECT_EQ(session.setup.user.Couleur_Ecran, 65280);
  // Loading language 1033 switches Msg to the English table.
  EXPECT_EQ(session.Msg(100), "You must restart the program to get the right settings");
  EXPECT_EQ(session.Msg(154), "Root or Null Directory forbiden");
}

// The comparison tolerance and the dog-leg rapids join the file once set, and stay when set
// back; a tolerance that is not a length keeps the default.
TEST_F(UserSettingsTest, CompareToleranceAndDogLegRapids) {
  CheckLocaleAndLoadSettings(session.setup);
  EXPECT_EQ(session.setup.user.compareTolerance, 0.05);
  EXPECT_FALSE(session.setup.user.dogLegRapids);
  session.setup.user.compareTolerance = 0.2;
  session.setup.user.dogLegRapids = true;
  ASSERT_TRUE(SaveUserSettings(session.setup, session.ui));
  // The settings are reset first, so the values checked next can only have come from the file.
  session.setup.user = {};
  CheckLocaleAndLoadSettings(session.setup);
  EXPECT_EQ(session.setup.user.compareTolerance, 0.2);
  EXPECT_TRUE(session.setup.user.dogLegRapids);

  session.setup.user.compareTolerance = 0.05;
  session.setup.user.dogLegRapids = false;
  ASSERT_TRUE(SaveUserSettings(session.setup, session.ui));
  EXPECT_EQ(GetUserSetting(session.setup.settingsFile, "CompareTolerance"), "0.05");
  EXPECT_EQ(GetUserSetting(session.setup.settingsFile, "DogLegRapids"), "0");

  // A negative, non-numeric or empty tolerance is rejected. The field is first set to 7 to show
  // that a load puts the default back rather than keeping the old value.
  for (const char* bad : {"-1", "abc", ""}) {
    ASSERT_TRUE(SaveUserSetting(session.setup.settingsFile, "CompareTolerance", bad));
    session.setup.user.compareTolerance = 7;
    CheckLocaleAndLoadSettings(session.setup);
    EXPECT_EQ(session.setup.user.compareTolerance, 0.05) << bad;
  }
}

// The resolution limit joins the file once set; one that is not a whole number of nodes
// within bounds keeps the default.
TEST_F(UserSettingsTest, MaxNodes) {
  CheckLocaleAndLoadSettings(session.setup);
  EXPECT_EQ(session.setup.user.maxNodes, kResolutionLimit);
  ASSERT_TRUE(SaveUserSettings(session.setup, session.ui));
  // At its default the node limit is still not written, unlike the four base keys.
  EXPECT_EQ(GetUserSetting(session.setup.settingsFile, "MaxNodes"), "");
  session.setup.user.maxNodes = 50'000'000;
  ASSERT_TRUE(SaveUserSettings(session.setup, session.ui));
  EXPECT_EQ(GetUserSetting(session.setup.settingsFile, "MaxNodes"), "50000000");
  session.setup.user = {};
  CheckLocaleAndLoadSettings(session.setup);
  EXPECT_EQ(session.setup.user.maxNodes, 50'000'000);

  // Zero, a negative number, a fraction, 1e12 and text are each refused, and the default comes
  // back even over a preset 7.
  for (const char* bad : {"0", "-5", "2.5", "1e12", "abc", ""}) {
    ASSERT_TRUE(SaveUserSetting(session.setup.settingsFile, "MaxNodes", bad));
    session.setup.user.maxNodes = 7;
    CheckLocaleAndLoadSettings(session.setup);
    EXPECT_EQ(session.setup.user.maxNodes, kResolutionLimit) << bad;
  }
}

TEST_F(UserSettingsTest, SelectLanguage) {
  CheckLocaleAndLoadSettings(session.setup);
  // This language shows each message as its own id, except message 2. The box that follows the
  // change holds message 100 in the newly chosen language.
  EXPECT_TRUE(SelectLanguage(session.setup, session.ui, "Debug Menu"));
  EXPECT_EQ(ui.boxes.back().text, "Message 100");
  EXPECT_EQ(session.setup.user.MYLangId, 1093);
  EXPECT_EQ(session.Msg(1641), "1641");
  EXPECT_EQ(session.Msg(2), "Halvicor");

  // An unknown name returns false, keeps the language and shows no new box.
  EXPECT_FALSE(SelectLanguage(session.setup, session.ui, "Klingon"));
  EXPECT_EQ(ui.boxes.back().text, "Message 100");
  EXPECT_EQ(session.setup.user.MYLangId, 1093);

  // No German texts: the default ones are shown.
  EXPECT_TRUE(SelectLanguage(session.setup, session.ui, "German"));
  EXPECT_EQ(session.setup.user.MYLangId, 1031);
  // German has an id but no table, so the restart box falls back to the French default text.
  EXPECT_EQ(ui.boxes.back().text, "Vous devez relancer le programme pour avoir les bons réglages");

  EXPECT_TRUE(SelectLanguage(session.setup, session.ui, "English US"));
  EXPECT_EQ(ui.boxes.back().text, "You must restart the program to get the right settings");
  ASSERT_TRUE(SaveUserSettings(session.setup, session.ui));
  EXPECT_EQ(GetUserSetting(session.setup.settingsFile, "MYLangId"), "1033");
}

TEST_F(UserSettingsTest, AWriteThatCannotBeDoneSaysWhere) {
  // A plain file where the folder should be makes creating the folder, and so the save, fail.
  folder.put("tarvelo", "a file where the folder should be");
  EXPECT_FALSE(SaveUserSettings(session.setup, session.ui));
  ASSERT_EQ(ui.boxes.size(), 1u);
  // rfind at position 0 checks only the start of the text, because the error code that follows
  // varies.
  EXPECT_EQ(ui.boxes[0].text.rfind("ERREUR DE CREATION DE CLEF\n\nClef : " +
                                       session.setup.settingsFile.string() + "\n\nCode d'erreur : ",
                                   0),
            0u)
      << ui.boxes[0].text;
  EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Critical);
}

TEST(TextTables, EveryLanguageHasEveryTextItShows) {
  const TextTable french = LoadTextTable(kLanguageFrench);
  const TextTable english = LoadTextTable(kLanguageEnglish);
  const TextTable debug = LoadTextTable(kLanguageDebug);
  ASSERT_FALSE(french.entries.empty());
  // All three tables must hold the same number of entries.
  EXPECT_EQ(french.entries.size(), english.entries.size());
  EXPECT_EQ(french.entries.size(), debug.entries.size());
  for (const TextEntry& e : french.entries) {
    EXPECT_FALSE(e.text.empty()) << e.id;
    EXPECT_NE(e.text.back(), ' ') << e.id;
    EXPECT_FALSE(english.Msg(e.id).empty()) << e.id;
  }
  // The double space in this text is expected exactly as stored.
  EXPECT_EQ(french.Msg(154), "Répertoire Racine ou Null  interdit");
  EXPECT_EQ(debug.Msg(1524), "1524");
  EXPECT_TRUE(LoadTextTable(kLanguageGerman).entries.empty());
  EXPECT_TRUE(LoadTextTable(0).entries.empty());
}

// Sets an environment variable for one test.
class ScopedEnv {
 public:
  // The previous value is kept so the destructor can restore it. A null value unsets the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // name_ is kept as a pointer, not a copy, so the name passed in must outlive this object; string
  // literals do.
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// An absolute XDG_CONFIG_HOME is used as is. A relative one is ignored in favour of HOME/.config.
// With neither variable set, the path is empty.
TEST(SettingsPath, XdgFolderThenHome) {
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(defaultSettingsPath(), fs::path("/xdg/tarvelo/settings.ini"));
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative");
    ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(defaultSettingsPath(), fs::path("/home/u/.config/tarvelo/settings.ini"));
  }
  {
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    EXPECT_EQ(defaultSettingsPath(), fs::path());
  }
}

TEST(DecimalSeparator, ACommaLocaleIsTurnedBackToAPoint) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // Two spellings of the same locale name are tried, because systems differ. If neither is
  // installed the test is skipped.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8")) {
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  // The first call reports a change from comma to point. The second finds the point already set
  // and returns false.
  EXPECT_TRUE(useDotDecimalSeparator());
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
  EXPECT_FALSE(useDotDecimalSeparator());
  // The saved locale is restored so the change does not leak into later tests.
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace tarvelo
