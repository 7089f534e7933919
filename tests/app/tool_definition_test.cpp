#include "app/tool_definition.hpp"
#include "drafting/holder_profile.hpp"

#include <gtest/gtest.h>

#include "app/session.hpp"
#include "app/situation.hpp"
#include "app/tool_library.hpp"
#include "base/text.hpp"
#include "config/ini_file.hpp"
#include "config/test_folder.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

using testing::crlf;
using testing::TestFolder;

const std::string kAngleMessage = " Angle nul ou >=90 interdit";
const std::string kTipMessage = " Diamètre de bout d'outil doit être inférieur au Diamètre outil";
std::string coneMessage(const char* length) {
  return std::string(" Lg Cone supérieur à longueur outil : ") + length;
}

const std::string kLibrary = crlf({
    "[LIB_OUTIL]",   "Nb_Outil=3",   "[Outil1]",        "Type=3",   "Nom=Tore",       "Diametre=10",
    "RayonCoin=2",   "LG=50",        "Remarque=garder", "[Outil2]", "Type=4",         "Diametre=10",
    "DiametreBou=2", "AngleCone=45", "LgCone=4",        "LG=30",    "[Porte_Outil2]", "NB_Point=2",
    "Dec_Z=35",      "P1=5.0,0.0",   "P2=5.0,20.0",
});

class ToolDefinitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session.setup.CheminSituation = folder.put("Base.dat", kLibrary);
    Charger_Situation(session, session.setup.CheminSituation);
    ASSERT_TRUE(session.run.SituationChargee);
  }
  std::string key(const char* section, const char* name) const {
    return ReadIniString(section, name, session.setup.CheminSituation);
  }
  ToolRecord& slot(int n) { return session.magazine.tools[n]; }

  TestFolder folder;
  RecordingUi ui;
  Session session{ui};
  int chosen = 2;  // the tool the tree names
  ToolDefinition def{session.magazine, session.tree, session.setup, session.ui,
                     [this] { return chosen; }};
};

// What typing a text into one field and leaving it does to the edited tool: the value stored
// and the messages shown. Each case starts from the cone tool of slot 2 (D 10, tip 2, 45°,
// LG 30).
TEST_F(ToolDefinitionTest, FieldInputsStoreTheirValueOrAreRefused) {
  struct Case {
    ToolField field;
    const char* text;
    double stored;
    std::vector<std::string> messages;  // empty: accepted
    double lgCone;                      // the cone length after the check
  } cases[] = {
      {ToolField::Diametre, "12", 12, {}, 5},
      {ToolField::Diametre, "", 0, {}, -1},
      {ToolField::Diametre, "0", 0, {}, -1},
      {ToolField::Diametre, "-6", -6, {}, -4},
      {ToolField::Diametre, "abc", 0, {}, -1},
      {ToolField::Diametre, "12,5", 12, {}, 5},  // the leading number only
      {ToolField::Diametre, "12.5mm", 12.5, {}, 5.25},
      {ToolField::DiametreCorp, "8", 8, {}, 4},
      {ToolField::DiametreCorp, "x", 0, {}, 4},
      {ToolField::LG, "", 0, {}, 4},
      {ToolField::LG_Coupe, "-1", -1, {}, 4},
      {ToolField::DiametreBou, "10", 10, {}, 0},  // equal to the diameter: a point-less cone
      {ToolField::DiametreBou, "10.01", 10.01, {kTipMessage}, 4},
      {ToolField::DiametreBou, "", 0, {}, 5},
      {ToolField::DiametreBou, "-2", -2, {}, 6},
      {ToolField::AngleCone, "30", 30, {}, 6.928203},
      {ToolField::AngleCone, "", 0, {kAngleMessage}, 4},
      {ToolField::AngleCone, "0", 0, {kAngleMessage}, 4},
      {ToolField::AngleCone, "abc", 0, {kAngleMessage}, 4},
      {ToolField::AngleCone, "95", 95, {kAngleMessage}, -0.349955},
      {ToolField::AngleCone, "-45", -45, {kAngleMessage}, -4},
      // A cone longer than the tool: 4 / tan(5°) is 45.72 > LG 30.
      {ToolField::AngleCone, "5", 5, {coneMessage("45.720209")}, 45.720209},
      // Both messages for one check: beyond 180° the tangent is positive again.
      {ToolField::AngleCone, "181", 181, {kAngleMessage, coneMessage("229.159847")}, 229.159847},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.field) << " '" << c.text << "'");
    SetUp();
    def.storeText(c.field, c.text);
    const FieldCheck check = def.check(c.field);
    EXPECT_EQ(def.fieldText(c.field), numberText(c.stored));
    EXPECT_EQ(check.accepted, c.messages.empty());
    EXPECT_EQ(check.messages, c.messages);
    EXPECT_EQ(slot(2).LgCone, c.lgCone);
    EXPECT_EQ(slot(2).Type, kToolCone);
  }
}

TEST_F(ToolDefinitionTest, ConeLengthAgainstTheToolLength) {
  // 10, 2 and 45° make a cone 4 long: accepted with LG 4, refused with LG 3.
  EXPECT_DOUBLE_EQ(coneLength(10, 2, 45), 4);
  def.storeText(ToolField::LG, "4");
  EXPECT_TRUE(def.check(ToolField::AngleCone).accepted);
  def.storeText(ToolField::LG, "3");
  EXPECT_EQ(def.check(ToolField::AngleCone).messages, std::vector<std::string>{coneMessage("4")});
  EXPECT_EQ(slot(2).LgCone, 4);
}

TEST_F(ToolDefinitionTest, EveryEditGoesToTheToolTheTreeNamesAtThatMoment) {
  def.storeText(ToolField::Diametre, "16");
  chosen = 1;  // another tool chosen in the tree while the window stays open
  def.storeText(ToolField::Diametre, "20");
  def.storeText(ToolField::Dec_Z, "42.5");
  EXPECT_EQ(slot(2).Diametre, 16);
  EXPECT_EQ(slot(1).Diametre, 20);
  EXPECT_EQ(session.magazine.holders[1].Dec_Z, 42.5);
  EXPECT_EQ(session.magazine.holders[2].Dec_Z, 35);

  // A number that names no slot edits nothing.
  chosen = 7;
  def.storeText(ToolField::Diametre, "3");
  def.chooseType(1);
  EXPECT_EQ(def.fieldText(ToolField::Diametre), "");
  EXPECT_TRUE(def.check(ToolField::AngleCone).accepted);
  EXPECT_FALSE(def.confirm("x", {}));
}

TEST_F(ToolDefinitionTest, TypeButtonsSetTheirValuesAndTheDesignation) {
  struct Case {
    int16_t type;
    double rayonCoin;
    double diametreBou;
    const char* designation;
    TypeFields shown;
  } cases[] = {
      {kToolBall, 6, 2, "T2  FB12", {}},
      {kToolFlat, 0, 2, "T2  FP12", {}},
      {kToolTorus, 1.5, 2, "T2  FT12R1.5", {.RayonCoin = true}},
      {kToolCone, 0, 2, "T2  FC 12 A 45", {.AngleCone = true, .DiametreBou = true}},
      {kToolDrill, 0, 0, "T2  Foret 12 A 45", {.AngleCone = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SetUp();
    slot(2).Diametre = 12;
    slot(2).RayonCoin = 1.5;
    slot(2).Nom = "Fraise à chanfrein";
    def.chooseType(c.type);
    EXPECT_EQ(slot(2).Type, c.type);
    EXPECT_EQ(slot(2).RayonCoin, c.rayonCoin);
    EXPECT_EQ(slot(2).DiametreBou, c.diametreBou);
    EXPECT_EQ(slot(2).Nom, c.designation);
    EXPECT_EQ(typeFields(c.type), c.shown);
  }
  // The cone length follows the new diameters of a cone or a drill.
  EXPECT_DOUBLE_EQ(slot(2).LgCone, 6);
  EXPECT_EQ(typeFields(0), TypeFields{});
}

TEST_F(ToolDefinitionTest, DesignationAtOpeningAndAfterTheDiameterOrRadius) {
  slot(2).Nom = "0";
  def.open();
  EXPECT_EQ(slot(2).Nom, "T2  FC 10 A 45");
  slot(2).Nom = "Chanfrein";
  def.open();
  EXPECT_EQ(slot(2).Nom, "Chanfrein");

  chosen = 1;
  def.storeText(ToolField::RayonCoin, "3");
  EXPECT_EQ(slot(1).Nom, "Tore");  // typing alone keeps the name
  EXPECT_TRUE(def.check(ToolField::RayonCoin).accepted);
  EXPECT_EQ(slot(1).Nom, "T1  FT10R3");
  chosen = 3;  // an empty slot
  def.open();
  EXPECT_EQ(slot(3).Nom, "Emplacement Vide");
}

TEST_F(ToolDefinitionTest, ReferencePoint) {
  chosen = 1;  // torus, corner radius 2
  EXPECT_FALSE(referenceAtTipShown(slot(1)));
  def.chooseReference(true);
  EXPECT_EQ(slot(1).LG_Prog, 2);
  EXPECT_TRUE(referenceAtTipShown(slot(1)));
  def.storeText(ToolField::RayonCoin, "3");  // the reference keeps its value of the click
  EXPECT_EQ(slot(1).LG_Prog, 2);
  def.chooseReference(false);
  EXPECT_EQ(slot(1).LG_Prog, 0);
  // Flat and cone tools are referenced at the tip whatever LG_Prog holds.
  EXPECT_TRUE(referenceAtTipShown(slot(2)));
  def.chooseType(2);
  EXPECT_TRUE(referenceAtTipShown(slot(1)));
}

TEST(HolderPointsFromProfile, MeasuredFromTheFirstVertexToOneDecimal) {
  const std::vector<HolderPoint> drawn = {{2.34, 100}, {12.25, 100.04}, {12.25, 130.06}};
  EXPECT_EQ(holderPointsFromProfile(drawn),
            (std::vector<HolderPoint>{{2.3, 0}, {12.3, 0}, {12.3, 30.1}}));
  EXPECT_EQ(holderPointsFromProfile(std::span(drawn).first(2)), std::nullopt);
  EXPECT_EQ(holderPointsFromProfile({}), std::nullopt);
}

TEST_F(ToolDefinitionTest, OkWritesToolAndHolderTogether) {
  def.storeText(ToolField::Diametre, "12");
  def.storeText(ToolField::Dec_Z, "40");
  const std::vector<HolderPoint> profile = {{6, 50}, {16, 50}, {16, 90}, {25.04, 90}};
  ASSERT_TRUE(def.confirm("Chanfrein 12", profile));
  EXPECT_EQ(key("Outil2", "Diametre"), "12");
  EXPECT_EQ(key("Porte_Outil2", "NB_Point"), "4");
  EXPECT_EQ(key("Porte_Outil2", "Dec_Z"), "40");
  EXPECT_EQ(key("Porte_Outil2", "P4"), "25.0,40.0");
  EXPECT_EQ(session.tree.find("Outil_2")->text, "Chanfrein 12");
  // Nom in the file stays the table's.
  EXPECT_EQ(key("Outil2", "Nom"), "");

  // A profile of two vertices leaves the points alone; the mounting length is still written.
  def.storeText(ToolField::Dec_Z, "44");
  ASSERT_TRUE(def.confirm("Chanfrein 12", std::span(profile).first(2)));
  EXPECT_EQ(key("Porte_Outil2", "NB_Point"), "4");
  EXPECT_EQ(key("Porte_Outil2", "Dec_Z"), "44");
  EXPECT_EQ(session.magazine.holders[2].points.size(), 4u);

  // Reloaded, the slot is what was typed.
  Charger_Situation(session, session.setup.CheminSituation);
  EXPECT_EQ(slot(2).Diametre, 12);
  EXPECT_EQ(session.magazine.holders[2].Dec_Z, 44);
  EXPECT_EQ(session.magazine.holders[2].points,
            (std::vector<HolderPoint>{{6, 0}, {16, 0}, {16, 40}, {25, 40}}));
  EXPECT_EQ(key("Outil1", "Remarque"), "garder");
}

TEST_F(ToolDefinitionTest, CancelWritesNothingButKeepsTheEdits) {
  const std::string before = TestFolder::bytes(session.setup.CheminSituation);
  def.storeText(ToolField::Diametre, "14");
  def.close("Ma fraise");
  EXPECT_EQ(TestFolder::bytes(session.setup.CheminSituation), before);
  EXPECT_EQ(slot(2).Diametre, 14);
  EXPECT_EQ(session.tree.find("Outil_2")->text, "Ma fraise");
  EXPECT_EQ(slot(2).Nom, "");
}

TEST_F(ToolDefinitionTest, AFailedWriteLeavesTheFileAndSaysWhy) {
  const std::string before = TestFolder::bytes(session.setup.CheminSituation);
  def.storeText(ToolField::Diametre, "14");
  {
    testing::DiskFull full(16);
    EXPECT_FALSE(def.confirm("T2", {}));
  }
  EXPECT_EQ(TestFolder::bytes(session.setup.CheminSituation), before);
  EXPECT_NE(ui.status.find("Impossible d'écrire"), std::string::npos) << ui.status;
  EXPECT_EQ(session.tree.find("Outil_2")->text, "T2");
}

}  // namespace
}  // namespace tarvelo
