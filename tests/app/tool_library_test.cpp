/*
 * Tests the tool library: the designation of a tool, the text of a holder point, and how tool and
 * holder sections are read from an INI file. The fixture then loads whole libraries through
 * Charger_Situation and checks the tree it builds, how the slot count is clamped, and what
 * Ecrire_Outil, saveToolList, changeToolColour and changeSlotCountFromLabel leave in the file.
 * key() reads each value back from the file on disk, so those checks see what was written, not
 * what is held in memory. The last test checks that these writes change only their own lines and
 * keep every other byte.
 */
#include "app/tool_library.hpp"

#include <gtest/gtest.h>

#include "app/session.hpp"
#include "app/situation.hpp"
#include "config/ini_file.hpp"
#include "config/test_folder.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using testing::crlf;
using testing::TestFolder;

// Sets only type, diameter, corner radius, cone angle and name; every other field keeps its
// ToolRecord default.
ToolRecord tool(int16_t type, double d, double r = 0, double angle = 0, std::string nom = {}) {
  ToolRecord t;
  t.Type = type;
  t.Diametre = d;
  t.RayonCoin = r;
  t.AngleCone = angle;
  t.Nom = std::move(nom);
  return t;
}

// The label is the slot "T<n>" and two spaces, then a prefix per type with its dimensions in
// shortest form (2.5, 0.8, 10). A name on a non-empty tool replaces the dimensions. An empty slot
// shows "Emplacement Vide" even when it has a name. Unknown types such as 9 or -1 keep only the
// slot prefix with its two spaces.
TEST(DesignationOutil, FromTypeAndDimensionsOrName) {
  struct Case {
    ToolRecord tool;
    int n;
    const char* text;
  } cases[] = {
      {tool(kToolBall, 10), 1, "T1  FB10"},
      {tool(kToolFlat, 2.5), 2, "T2  FP2.5"},
      {tool(kToolTorus, 10, 2), 3, "T3  FT10R2"},
      {tool(kToolTorus, 16, 0.8), 10, "T10  FT16R0.8"},
      {tool(kToolCone, 12, 0, 45), 4, "T4  FC 12 A 45"},
      {tool(kToolDrill, 8, 0, 59), 5, "T5  Foret 8 A 59"},
      {tool(kToolEmpty, 10), 6, "Emplacement Vide"},
      {tool(kToolEmpty, 10, 0, 0, "Vieille fraise"), 6, "Emplacement Vide"},
      {tool(kToolFlat, 10, 0, 0, "Ébauche 20"), 7, "T7  Ébauche 20"},
      {tool(9, 10), 8, "T8  "},
      {tool(-1, 10), 9, "T9  "},
  };
  // Streaming the expected text names the failing case in the gtest output.
  for (const auto& c : cases)
    EXPECT_EQ(Designation_Outil(c.tool, c.n), c.text) << c.text;
}

// Rounds to one decimal with halves going away from zero: 0.25 gives 0.3 and -0.25 gives -0.3.
// 1.15, whose double lies just below the half, still gives 1.2. -0.04 gives "0.0" with no minus
// sign, and 1e20 is written in full without an exponent.
TEST(HolderPointText, OneDecimalHalvesAwayFromZero) {
  struct Case {
    HolderPoint point;
    const char* text;
  } cases[] = {
      {{12.34, 0}, "12.3,0.0"},
      {{12.5, 40}, "12.5,40.0"},
      {{2.46, 3}, "2.5,3.0"},
      {{2.45, 1.15}, "2.5,1.2"},
      {{0.25, -0.25}, "0.3,-0.3"},
      {{-0.04, 0}, "0.0,0.0"},
      {{1e20, 0}, "100000000000000000000.0,0.0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(holderPointText(c.point), c.text) << c.text;
}

// NB_Point sets how many points are read from P1, P2 and so on. A value with no comma gives y = 0,
// a third number is dropped, and a missing key gives {0, 0}.
TEST(HolderSection, PointsAndTheirBounds) {
  const IniFile file = IniFile::parse(crlf({
      "[Porte_Outil1]",
      "NB_Point=4",
      "Dec_Z=40",
      "P1=12.5,40.0",
      "P2=7",  // no comma: x only
      "P3=1,2,3",
      "[Porte_Outil2]",
      "NB_Point=30000",  // far more than the section holds
      "P1=1,1",
      "[Porte_Outil3]",
      "NB_Point=-3",
  }));
  const HolderRecord h1 = readHolderSection(file, 1);
  EXPECT_EQ(h1.Dec_Z, 40);
  EXPECT_EQ(h1.points,
            (std::vector<HolderPoint>{{12.5, 40}, {7, 0}, {1, 2}, {0, 0}}));  // P4 is missing
  // A huge NB_Point must not make a table of that size; this section gives exactly two points.
  EXPECT_EQ(readHolderSection(file, 2).points.size(), 2u);
  // A negative count and a missing section both give no points.
  EXPECT_TRUE(readHolderSection(file, 3).points.empty());
  EXPECT_TRUE(readHolderSection(file, 4).points.empty());
}

// Numbers take their leading digits, so "10mm" reads as 10. Text with no digits reads as 0. A
// colour below zero or above 24 bits (16777216 is 2^24) reads as 0. Section and key names match
// whatever their case.
TEST(ToolSection, MissingKeysAndBadNumbers) {
  const IniFile file = IniFile::parse(crlf({"[Outil1]", "Type=3.5", "Diametre=10mm", "Couleur=-1",
                                            "LG=abc", "[outil2]", "couleur=16777216", "TYPE=2"}));
  const ToolRecord t1 = readToolSection(file, 1);
  // 3.5 does not read as 3, which the library test below labels as the torus "FT".
  EXPECT_EQ(t1.Type, kToolCone);
  EXPECT_EQ(t1.Diametre, 10);
  EXPECT_EQ(t1.Couleur, 0u);
  EXPECT_EQ(t1.LG, 0);
  const ToolRecord t2 = readToolSection(file, 2);
  EXPECT_EQ(t2.Type, kToolFlat);
  EXPECT_EQ(t2.Couleur, 0u);
  // A slot with no section reads as an empty tool.
  EXPECT_EQ(readToolSection(file, 3).Type, kToolEmpty);
}

class ToolLibraryTest : public ::testing::Test {
 protected:
  // Writes the bytes as Base.dat, points the setup at it and loads it, replacing the whole session
  // state.
  void load(const std::string& bytes) {
    session.setup.CheminSituation = folder.put("Base.dat", bytes);
    Charger_Situation(session, session.setup.CheminSituation);
  }
  // Reads the key from the file on disk, not from the session.
  std::string key(const char* section, const char* name) const {
    return ReadIniString(section, name, session.setup.CheminSituation);
  }
  std::vector<std::string> childKeys(std::string_view parent) const {
    std::vector<std::string> keys;
    for (const TreeNode* node : session.tree.children(parent))
      keys.push_back(node->key);
    return keys;
  }

  TestFolder folder;
  RecordingUi ui;
  Session session{ui};
};

// Four slots. Slot 3 has no section, and slot 2 has a name. [BRUT] has no X or Y origin, so those
// two nodes show 0.
const std::string kSmallLibrary = crlf({
    "[BRUT]",       "Increment=0.5", "Origine_Brut_Z=-30", "Mapping_X=120", "Mapping_Y=80",
    "Mapping_Z=30", "[LIB_OUTIL]",   "Nom=Petite",         "Nb_Outil=4",    "[Outil1]",
    "Type=3",       "Diametre=10",   "RayonCoin=2",        "Couleur=33023", "[Outil2]",
    "Type=5",       "Nom=Foret 8",   "Diametre=8",         "AngleCone=59",  "[Outil4]",
    "Type=1",       "Diametre=6",
});

TEST_F(ToolLibraryTest, SetUpTreeLayout) {
  load(kSmallLibrary);
  const Tree& tree = session.tree;
  // The order of the root nodes is the display order.
  EXPECT_EQ(childKeys(""), (std::vector<std::string>{"BRUT", "LIB", "FICHIER"}));

  const TreeNode* brut = tree.find("BRUT");
  // Each stock node shows "label :value". The Mapping_* keys give the X, Y and Z maximum nodes.
  EXPECT_EQ(brut->text, "Brut Usinage");
  EXPECT_EQ(brut->image, 8);
  struct Node {
    const char* key;
    const char* text;
    int image;
  } stockNodes[] = {
      {"Increment", "Increment :0.5", 13},   {"X_Maxi", "Longueur (X) :120", 14},
      {"Y_Maxi", "Largeur  (Y) :80", 14},    {"Z_Maxi", "Hauteur  (Z) :30", 14},
      {"ORIGINE_X", "Origine (X) :0", 14},   {"ORIGINE_Y", "        (Y) :0", 14},
      {"ORIGINE_Z", "        (Z) :-30", 14},
  };
  const auto brutChildren = tree.children("BRUT");
  ASSERT_EQ(brutChildren.size(), std::size(stockNodes));
  for (size_t i = 0; i < std::size(stockNodes); ++i) {
    EXPECT_EQ(brutChildren[i]->key, stockNodes[i].key);
    EXPECT_EQ(brutChildren[i]->text, stockNodes[i].text);
    EXPECT_EQ(brutChildren[i]->image, stockNodes[i].image) << stockNodes[i].key;
    EXPECT_FALSE(brutChildren[i]->bold);
  }

  const TreeNode* lib = tree.find("LIB");
  // The LIB label counts the Nb_Outil slots, not the sections present.
  EXPECT_EQ(lib->text, "Bibliothèque outil 4 Outil(s)");
  EXPECT_EQ(lib->image, 1);
  EXPECT_TRUE(lib->bold);
  EXPECT_TRUE(lib->expanded);

  struct ToolNode {
    const char* key;
    const char* text;
    int image;
    bool bold;
    uint32_t background;
  } toolNodes[] = {
      {"Outil_1", "T1  FT10R2", 4, false, 33023},
      {"Outil_2", "Foret 8", 6, false, kDefaultToolColour},  // the name alone, no slot
      {"Outil_3", "Emplacement Vide", 1, true, 0xFFC0C0},
      {"Outil_4", "T4  FB6", 2, false, kDefaultToolColour},
  };
  const auto libChildren = tree.children("LIB");
  ASSERT_EQ(libChildren.size(), std::size(toolNodes));
  for (size_t i = 0; i < std::size(toolNodes); ++i) {
    const TreeNode& n = *libChildren[i];
    EXPECT_EQ(n.key, toolNodes[i].key);
    EXPECT_EQ(n.text, toolNodes[i].text);
    EXPECT_EQ(n.image, toolNodes[i].image) << n.key;
    EXPECT_EQ(n.bold, toolNodes[i].bold) << n.key;
    EXPECT_EQ(n.background, toolNodes[i].background) << n.key;
  }

  const TreeNode* files = tree.find("FICHIER");
  EXPECT_EQ(files->text, "Liste Fichier");
  EXPECT_EQ(files->image, 1);
  // 3 roots, 7 stock nodes and 4 tool nodes make 14, so FICHIER has no children after a load.
  EXPECT_EQ(tree.size(), 14u);
}

// Tables hold count + 1 entries because slot 0 is never used. An empty, zero or negative count
// gives 0 slots. A count above 32767 is cut to 32767 and a status message is shown.
TEST_F(ToolLibraryTest, SlotCountsFromNothingToAbsurd) {
  struct Case {
    const char* count;
    size_t slots;
    const char* label;
  } cases[] = {
      {"", 1, "Bibliothèque outil 0 Outil(s)"},
      {"0", 1, "Bibliothèque outil 0 Outil(s)"},
      {"-3", 1, "Bibliothèque outil 0 Outil(s)"},
      {"40000", 32768, "Bibliothèque outil 32767 Outil(s)"},
  };
  for (const auto& c : cases) {
    // Each pass reloads the session, so nothing carries over from the previous case.
    load(crlf({"[LIB_OUTIL]", std::string("Nb_Outil=") + c.count, "[Outil1]", "Type=2"}));
    EXPECT_EQ(session.magazine.tools.size(), c.slots) << c.count;
    EXPECT_EQ(session.magazine.holders.size(), c.slots) << c.count;
    EXPECT_EQ(session.tree.find("LIB")->text, c.label);
    EXPECT_EQ(session.tree.children("LIB").size(), c.slots - 1) << c.count;
  }
  // Only the last message stays in ui.status, and here it comes from the 40000 case.
  EXPECT_EQ(ui.status, "Nb_Outil=40000 : bibliothèque limitée à 32767 outils");
}

TEST_F(ToolLibraryTest, EcrireOutilWritesItsKeysAndKeepsTheOthers) {
  // The added lines follow [Outil4], the last section, so they belong to slot 4.
  load(kSmallLibrary + crlf({"Remarque=garder", "Couleur=255", "LG_Coupe=25"}));
  ToolRecord& t = session.magazine.tools[4];
  t.LG = 60;
  t.LG_Coupe = 25;
  t.Nom = "Boule 6";
  // Ecrire_Outil does not write Couleur, so the file keeps 255 while memory holds 65280.
  t.Couleur = 65280;  // set by the window, written by "Changer couleur" only
  ASSERT_TRUE(Ecrire_Outil(session.magazine, session.setup.CheminSituation, session.channel(), 4));
  EXPECT_EQ(key("Outil4", "Nom"), "Boule 6");
  EXPECT_EQ(key("Outil4", "LG"), "60");
  EXPECT_EQ(key("Outil4", "LG_Coupe"), "25");
  EXPECT_EQ(key("Outil4", "Couleur"), "255");
  // Keys that Ecrire_Outil does not know stay in the section, and other sections are untouched.
  EXPECT_EQ(key("Outil4", "Remarque"), "garder");
  EXPECT_EQ(key("Outil1", "Diametre"), "10");
  // Slot 5 is past Nb_Outil=4 and slot 0 is never a tool, so both writes fail.
  EXPECT_FALSE(Ecrire_Outil(session.magazine, session.setup.CheminSituation, session.channel(), 5));
  EXPECT_FALSE(Ecrire_Outil(session.magazine, session.setup.CheminSituation, session.channel(), 0));

  // A new section gets the keys in the order of the write.
  ASSERT_TRUE(Ecrire_Outil(session.magazine, session.setup.CheminSituation, session.channel(), 3));
  const std::string text = TestFolder::bytes(session.setup.CheminSituation);
  // For an empty slot the new section holds eleven keys with zero or empty values, and Couleur is
  // not among them.
  EXPECT_NE(text.find(crlf({"[Outil3]", "Nom=", "Diametre=0", "DiametreCorp=0", "Type=0",
                            "RayonCoin=0", "LG=0", "LG_Coupe=0", "LG_Prog=0", "AngleCone=0",
                            "DiametreBou=0", "LgCone=0"})),
            std::string::npos)
      << text;
}

TEST_F(ToolLibraryTest, SaveToolListLeavesShortHoldersOut) {
  // Porte_Outil2 in the file has one point, and the holder is given one point in memory too.
  load(kSmallLibrary + crlf({"[Porte_Outil2]", "Nom=Pince", "NB_Point=1", "P1=9.0,9.0"}));
  session.magazine.holders[1].Dec_Z = 40;
  session.magazine.holders[1].points = {{0, 0}, {12.34, 0}, {12.34, 30}};
  session.magazine.holders[2].points = {{5, 5}};
  ASSERT_TRUE(saveToolList(session.magazine, session.setup.CheminSituation, session.channel()));
  // Holder slot 1 is written with its three points, each through holderPointText, so 12.34 becomes
  // "12.3".
  EXPECT_EQ(key("Porte_Outil1", "NB_Point"), "3");
  EXPECT_EQ(key("Porte_Outil1", "Dec_Z"), "40");
  EXPECT_EQ(key("Porte_Outil1", "P2"), "12.3,0.0");
  EXPECT_EQ(key("Porte_Outil1", "P3"), "12.3,30.0");
  // A holder with a single point is not written, so the file keeps its old P1.
  EXPECT_EQ(key("Porte_Outil2", "P1"), "9.0,9.0");
  // A holder with no points gets no section at all.
  EXPECT_FALSE(IniFile::load(session.setup.CheminSituation)->hasSection("Porte_Outil4"));
  for (const char* section : {"Outil1", "Outil2", "Outil3", "Outil4"})
    EXPECT_NE(key(section, "LgCone"), "") << section;
  EXPECT_EQ(key("Outil2", "Nom"), "Foret 8");
}

// A colour change goes to three places at once: the tool record, the background of its tree node
// and the Couleur key. Slots 0 and 5 are refused.
TEST_F(ToolLibraryTest, ChangerCouleur) {
  load(kSmallLibrary);
  ASSERT_TRUE(changeToolColour(session.magazine, session.tree, session.setup.CheminSituation,
                               session.channel(), 4, 255));
  EXPECT_EQ(session.magazine.tools[4].Couleur, 255u);
  EXPECT_EQ(session.tree.find("Outil_4")->background, 255u);
  EXPECT_EQ(key("Outil4", "Couleur"), "255");
  EXPECT_FALSE(changeToolColour(session.magazine, session.tree, session.setup.CheminSituation,
                                session.channel(), 5, 255));
  EXPECT_FALSE(changeToolColour(session.magazine, session.tree, session.setup.CheminSituation,
                                session.channel(), 0, 255));
}

// A label with no positive leading number is refused, and the file stays byte for byte the same.
TEST_F(ToolLibraryTest, SlotCountFromTheFirstNodeLabel) {
  load(kSmallLibrary);
  const std::string before = TestFolder::bytes(session.setup.CheminSituation);
  for (const char* label : {"0", "Brut Usinage", "-2", ""}) {
    EXPECT_FALSE(changeSlotCountFromLabel(session.magazine, session.setup, session.stock.setup,
                                          session.tree, session.channel(), label))
        << label;
    EXPECT_EQ(TestFolder::bytes(session.setup.CheminSituation), before) << label;
  }

  // "6 outils" gives 6 because only the leading number counts. Nb_Outil and the LIB label change.
  ASSERT_TRUE(changeSlotCountFromLabel(session.magazine, session.setup, session.stock.setup,
                                       session.tree, session.channel(), "6 outils"));
  EXPECT_EQ(key("LIB_OUTIL", "Nb_Outil"), "6");
  EXPECT_EQ(session.tree.find("LIB")->text, "Bibliothèque outil 6 Outil(s)");
  // The tables keep their size until the next load.
  EXPECT_EQ(session.magazine.tools.size(), 5u);
  // Growing the count adds no tree nodes and no table entries.
  EXPECT_EQ(session.tree.children("LIB").size(), 4u);

  ASSERT_TRUE(changeSlotCountFromLabel(session.magazine, session.setup, session.stock.setup,
                                       session.tree, session.channel(), "2"));
  // Shrinking the count drops the tree nodes past it at once. The tables shrink only when the file
  // is loaded again, to 2 + 1 entries.
  EXPECT_EQ(session.tree.children("LIB").size(), 2u);
  Charger_Situation(session, session.setup.CheminSituation);
  EXPECT_EQ(session.magazine.tools.size(), 3u);
}

TEST_F(ToolLibraryTest, KeyWritesChangeOnlyTheirLines) {
  // Holds comment lines, a line ending in LF alone, spaces around '=', sections no code here
  // knows, and a last line with no line ending.
  const std::string user =
      "; Bibliotheque de l'atelier\r\n"
      "[CONFIG]\r\n"
      "Version=Zevivadira 2.3.0\r\n"
      "\r\n"
      "[Atelier]\r\n"
      "Responsable=Chef\n"
      "\r\n"
      "[LIB_OUTIL]\r\n"
      "Nom=Atelier\r\n"
      "Nb_Outil = 2\r\n"
      "\r\n"
      "[Outil1]\r\n"
      "; outil de reprise\r\n"
      "Type=2\r\n"
      "Nom=\r\n"
      "Remarque=ne pas toucher\r\n"
      "Couleur=16711680\r\n"
      "Diametre = 10\r\n"
      "DiametreCorp=10\r\n"
      "RayonCoin=0\r\n"
      "LG=60\r\n"
      "LG_Coupe=25\r\n"
      "LG_Prog=0\r\n"
      "AngleCone=0\r\n"
      "DiametreBou=0\r\n"
      "LgCone=2.4034\r\n"
      "[Inconnue]\r\n"
      "x=1";
  load(user);
  session.magazine.tools[1].Diametre = 12;
  ASSERT_TRUE(Ecrire_Outil(session.magazine, session.setup.CheminSituation, session.channel(), 1));
  ASSERT_TRUE(changeToolColour(session.magazine, session.tree, session.setup.CheminSituation,
                               session.channel(), 1, 255));
  ASSERT_TRUE(changeSlotCountFromLabel(session.magazine, session.setup, session.stock.setup,
                                       session.tree, session.channel(), "3"));

  std::string expected = user;
  // Replaces the first match only. Each text must be present, since find returning npos would make
  // replace throw std::out_of_range.
  const auto replace = [&](std::string_view from, std::string_view to) {
    expected.replace(expected.find(from), from.size(), to);
  };
  // One of the three writes stamps the CONFIG Version with the program's own name and version.
  replace("Zevivadira 2.3.0", "Tarvelo 0.1.0");
  // A rewritten value keeps the spaces around its '='. Keys whose value is unchanged, such as Nom=
  // or LgCone, keep their line exactly.
  replace("Diametre = 10", "Diametre = 12");
  replace("Couleur=16711680", "Couleur=255");
  replace("Nb_Outil = 2", "Nb_Outil = 3");
  // Everything else stays as it was, including the LF-only line and the missing final line ending.
  EXPECT_EQ(TestFolder::bytes(session.setup.CheminSituation), expected);
}

}  // namespace
}  // namespace tarvelo
