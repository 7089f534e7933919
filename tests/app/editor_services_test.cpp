#include "app/editor_services.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/session.hpp"
#include "base/atomic_file.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

TEST(OterNumero, RemovesTheLeadingNWord) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"N10 G1 X5", " G1 X5"}, {"  N7(C)", "(C)"}, {"NOTE", "OTE"},
      {"G1 N10", "G1 N10"},    {"", ""},           {"N", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Oter_Numero(c.in), c.out) << c.in;
}

class EditorServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tarvelo_editor_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  RecordingUi ui;
  Session session{ui};
};

TEST_F(EditorServicesTest, RenumberingNumbersEveryLine) {
  MemoryEditor editor("N10 G1 X5\r\n(COMMENT)\r\n\r\nNOTE\nN30 M30");
  editor.setSelection(11, 1);  // a breakpoint on the comment line stays there
  editor.setSelectionBullet(true);
  EXPECT_TRUE(Renumeroter(session.run, session.ui, editor));
  EXPECT_EQ(editor.text(), "N1 G1 X5\r\nN2(COMMENT)\r\nN3\r\nN4OTE\nN5 M30");
  EXPECT_EQ(editor.formatAt(0).colour, kRenumberedColour);
  EXPECT_EQ(editor.formatAt(editor.length() - 1).colour, kRenumberedColour);
  editor.setSelection(10, 0);
  EXPECT_TRUE(editor.selectionBullet());
  editor.setSelection(0, 0);
  EXPECT_FALSE(editor.selectionBullet());
  EXPECT_EQ(ui.yields, 5);
}

TEST_F(EditorServicesTest, StoppedRenumberingKeepsWhatWasDone) {
  MemoryEditor editor("N10 X1\nN20 X2\nN30 X3\n");
  ui.onYield = [&](int n) {
    if (n == 2) session.run.StopDemande = true;
  };
  EXPECT_FALSE(Renumeroter(session.run, session.ui, editor));
  EXPECT_EQ(editor.text(), "N1 X1\nN2 X2\nN30 X3\n");
  EXPECT_EQ(editor.formatAt(0).colour, kRenumberedColour);
  EXPECT_EQ(editor.formatAt(14).colour, 0u);
}

TEST_F(EditorServicesTest, SelectLineAtAPosition) {
  MemoryEditor editor("G1 X1\r\nG1 X22\r\nG1 X3");
  Selectionner_Ligne(editor, 9);
  EXPECT_EQ(editor.selectionStart(), 7);
  EXPECT_EQ(editor.selectedText(), "G1 X22\r\n");
  Selectionner_Ligne(editor, editor.length());
  EXPECT_EQ(editor.selectedText(), "G1 X3");
}

TEST_F(EditorServicesTest, ClearingColoursCoversTheFileSize) {
  const fs::path p = dir / "p.nc";
  std::ofstream(p, std::ios::binary) << "G1 X1\n";
  session.run.FichierIso = p.string();
  MemoryEditor editor("G1 X1\nG1 X2\n");
  editor.setSelection(0, editor.length());
  editor.setSelectionColor(255);
  editor.setSelectionBold(true);
  session.interp.variables.l[4] = 2;
  session.interp.variables.diese[4] = 3;
  RAZ_Affichage(session, editor);
  EXPECT_EQ(editor.formatAt(0).colour, 0u);
  EXPECT_FALSE(editor.formatAt(5).bold);
  // Characters past the file's size keep their colours.
  EXPECT_EQ(editor.formatAt(6).colour, 255u);
  EXPECT_EQ(session.interp.variables.l[4], 0);
  EXPECT_EQ(session.interp.variables.diese[4], 3);
  EXPECT_EQ(session.interp.etatSimple.motionCode, kNoMotion);
}

TEST_F(EditorServicesTest, OpenSaveAndNew) {
  const fs::path p = dir / "prog.nc";
  std::ofstream(p, std::ios::binary) << "G1 X\xe9\r\n";  // Windows-1252
  session.tree.add("", "FICHIER", "Fichiers", 1);
  MemoryEditor editor;
  ASSERT_TRUE(openProgram(session.run, session.tree, session.setup.texts, editor, p));
  EXPECT_EQ(editor.text(), "G1 X\xc3\xa9\r\n");
  EXPECT_EQ(session.run.FichierIso, p.string());
  EXPECT_EQ(session.run.CleFichier, "Fichier_1");
  EXPECT_EQ(session.tree.find("Fichier_1")->parent, "FICHIER");
  EXPECT_TRUE(session.tree.contains("Outil_Fichier_1"));
  EXPECT_TRUE(session.tree.contains("Event_Fichier_1"));

  EXPECT_FALSE(
      openProgram(session.run, session.tree, session.setup.texts, editor, dir / "missing.nc"));
  EXPECT_EQ(session.run.FichierIso, p.string());

  const fs::path copy = dir / "copy.nc";
  ASSERT_TRUE(saveProgram(session.run, editor, copy));
  EXPECT_EQ(readFileBytes(copy).value(), "G1 X\xe9\r\n");
  EXPECT_EQ(session.run.FichierIso, copy.string());
  EXPECT_FALSE(saveProgram(session.run, editor, dir / "no-such-folder" / "x.nc"));
  EXPECT_EQ(session.run.FichierIso, copy.string());

  newProgram(editor);
  EXPECT_EQ(editor.text(), "");
  EXPECT_EQ(session.run.FichierIso, copy.string());
}

}  // namespace
}  // namespace tarvelo
