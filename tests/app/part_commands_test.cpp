/*
 * Tests the part commands against a RecordingUi and a temporary folder. These commands load an STL
 * part at the origin typed in the origin boxes, clear it, convert its units, turn the stock's top
 * surface into a mesh, save or export STL files, and build a stock from a part. Each test drives
 * one or more commands through session.channel() or a dialog answer. It then checks the part's
 * mesh, box and path, and the status lines, message boxes, stock displays and repaint counts the
 * UI recorded. The fixture writes the plaque part before every test, so each test starts from the
 * same file.
 */
#include "app/part_commands.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "app/stock_commands.hpp"
#include "config/test_folder.hpp"
#include "mesh/stl_writer.hpp"
#include "ports/memory_ports.hpp"
#include "stock/stock_from_mesh.hpp"
#include "stock/stock_stl.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

// A part spanning 0..47 in X, 0..23 in Y and 0..12 in Z: a flat top at 12 (two facets) and a
// vertical wall at X = 0 that reaches down to 0 and sets no height.
constexpr const char* kPart =
    "solid plaque\n"
    "facet normal 0 0 1\n outer loop\n  vertex 0 0 12\n  vertex 47 0 12\n  vertex 47 23 12\n"
    " endloop\nendfacet\n"
    "facet normal 0 0 1\n outer loop\n  vertex 0 0 12\n  vertex 47 23 12\n  vertex 0 23 12\n"
    " endloop\nendfacet\n"
    "facet normal -1 0 0\n outer loop\n  vertex 0 0 0\n  vertex 0 23 0\n  vertex 0 0 12\n"
    " endloop\nendfacet\n"
    "endsolid plaque\n";

// Fixture shared by every test: a fresh folder holding plaque.stl, a recording UI and a session
// bound to it, plus a counter of dialog calls.
class PartCommandsTest : public ::testing::Test {
 protected:
  // The three size nodes go in at the tree's top level with a placeholder text, so that the
  // stock-from-part test's find("X_Maxi") returns a node to read.
  void SetUp() override {
    part = folder.put("plaque.stl", kPart);
    for (const char* key : {"X_Maxi", "Y_Maxi", "Z_Maxi"})
      session.tree.add("", key, "?", 14);
  }
  // A 4 x 2 stock, 3 high, at increment 1, its origin away from 0 (exports are in stock
  // coordinates all the same).
  void smallStock() {
    // Origin (10, 20, 30), 4 by 2 cells, 3 high, increment 1. The conversion test reads these back
    // as a box from (10, 20, 30) to (14, 22, 33) and as 4 * 2 * 2 = 16 facets.
    session.stock.setup = {{10, 20, 30}, 4, 2, 3, 1};
    session.stock.IncrementCourant = 1;
    ReinitStock(session.stock, session.setup.user, session.channel());
    // Drops the display recorded by ReinitStock, so that later checks of stockDisplays see only
    // what the command under test asked for.
    ui.stockDisplays.clear();
  }
  // An answer for a dialog that counts how often it was asked.
  AskPath answer(fs::path path) {
    // The path is captured by value and asked is bumped on every call. Tests can therefore prove a
    // command never opened its dialog (asked stays 0) or opened it exactly once.
    return [this, path] {
      ++asked;
      return path;
    };
  }
  // ASSERT_EQ in a helper returns only from the helper, so the caller keeps running after a wrong
  // box count. Each caller clears ui.boxes first, so exactly one critical box means one per failed
  // write.
  void expectFailedWrite(const char* title, const std::string& status) {
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].title, title);
    EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Critical);
    EXPECT_FALSE(ui.boxes[0].text.empty());
    EXPECT_EQ(ui.status, status);
  }

  TestFolder folder;
  fs::path part;
  RecordingUi ui;
  Session session{ui};
  int asked = 0;
};

TEST_F(PartCommandsTest, LoadPlacesThePartAtTheTypedOriginAndRemembersItsFile) {
  // "12.5mm" reads as 12.5 and the empty Z box as 0, giving the position (12.5, -3, 0). The fourth
  // box ("9") plays no part in it.
  session.display.AxeOrigine = {"12.5mm", "-3", "", "9"};
  session.part.mesh.angle = 30;
  ASSERT_TRUE(loadPartCommand(session.part, session.display, session.channel(), part));

  const MeshRecord& mesh = session.part.mesh;
  EXPECT_EQ(mesh.facetCount(), 3);
  EXPECT_EQ(mesh.name, "plaque");
  EXPECT_EQ(mesh.position, (Point3{12.5, -3, 0}));
  // The angle set to 30 before the load is reset to 0 by it.
  EXPECT_EQ(mesh.angle, 0);
  // The box stays in file coordinates, 0..47 by 0..23 by 0..12, and is not shifted by the
  // position.
  EXPECT_EQ(session.part.box, (MeshBox{{0, 0, 0}, {47, 23, 12}}));
  EXPECT_EQ(session.part.StlPath, part);
  EXPECT_EQ(ui.statusHistory, (std::vector<std::string>{"", "CHARGEMENT DE " + part.string(),
                                                        "Maillage de 3 Facettes"}));
  EXPECT_EQ(ui.repaints, 1);
}

TEST_F(PartCommandsTest, LoadWithoutAFileOrFromAMissingOne) {
  ASSERT_TRUE(loadPartCommand(session.part, session.display, session.channel(), part));
  // Emptied so the next check can prove an unanswered dialog writes no status line at all.
  ui.statusHistory.clear();

  // A dialog closed without a choice does nothing at all.
  EXPECT_FALSE(loadPartCommand(session.part, session.display, session.channel(), ""));
  EXPECT_EQ(session.part.mesh.facetCount(), 3);
  EXPECT_EQ(session.part.StlPath, part);
  EXPECT_TRUE(ui.statusHistory.empty());
  // Still the single repaint from the first load: an empty path does not repaint.
  EXPECT_EQ(ui.repaints, 1);

  // A missing file empties the mesh and says so; the path is still the one chosen.
  const fs::path missing = folder / "absente.stl";
  // A missing file returns false but still records the chosen path. It also repaints once more (2
  // in all), which the empty path did not.
  EXPECT_FALSE(loadPartCommand(session.part, session.display, session.channel(), missing));
  EXPECT_TRUE(session.part.mesh.empty());
  EXPECT_EQ(session.part.StlPath, missing);
  EXPECT_EQ(ui.statusHistory,
            (std::vector<std::string>{"", "CHARGEMENT DE " + missing.string(),
                                      "ATTENTION FICHIER STL INEXISTANT !!!", missing.string()}));
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(ui.repaints, 2);
}

TEST_F(PartCommandsTest, AReadErrorShowsItsBoxAndKeepsTheFacetsRead) {
  // A binary file that announces five facets and holds one.
  std::string bytes(80, '\0');
  // The count is appended in host byte order, right after the 80-byte header.
  const uint32_t count = 5;
  bytes.append(reinterpret_cast<const char*>(&count), 4);
  // One 50-byte record: twelve floats (a normal and three vertices, 48 bytes) plus the two
  // attribute bytes appended next. The file is 80 + 4 + 50 = 134 bytes, while five records would
  // need 334.
  const float record[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
  bytes.append(reinterpret_cast<const char*>(record), sizeof record);
  bytes.append(2, '\0');
  const fs::path cut = folder.put("coupe.stl", bytes);

  EXPECT_FALSE(loadPartCommand(session.part, session.display, session.channel(), cut));
  // The one facet read before the short read stays in the mesh, while the command still returns
  // false.
  EXPECT_EQ(session.part.mesh.facetCount(), 1);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].title, "Erreur de lecture");
  EXPECT_EQ(ui.boxes[0].icon, MessageIcon::Critical);
  EXPECT_FALSE(ui.boxes[0].text.empty());
  EXPECT_EQ(ui.repaints, 1);
}

TEST_F(PartCommandsTest, ClearEmptiesThePartButKeepsItsFile) {
  session.display.AxeOrigine = {"1", "2", "3", ""};
  ASSERT_TRUE(loadPartCommand(session.part, session.display, session.channel(), part));
  const MeshBox box = session.part.box;
  // The origin typed above put the part at (1, 2, 3); clearing resets that position to zero along
  // with the name.
  clearPartCommand(session.part, session.channel());

  const MeshRecord& mesh = session.part.mesh;
  EXPECT_TRUE(mesh.empty());
  EXPECT_EQ(mesh.facetCount(), 0);
  EXPECT_EQ(mesh.name, "");
  EXPECT_EQ(mesh.position, (Point3{}));
  EXPECT_EQ(session.part.StlPath, part);
  // The box and the path survive the clear, and the status is set to an empty line. The repaint
  // count 2 is one for the load and one for the clear.
  EXPECT_EQ(session.part.box, box);
  EXPECT_EQ(ui.status, "");
  EXPECT_EQ(ui.repaints, 2);
}

// The box follows the vertices (the core's scaling rule), so a stock made from a converted
// part fits it.
TEST_F(PartCommandsTest, UnitConversionsScaleTheVerticesAndTheBoxButNotTheNormals) {
  ASSERT_TRUE(loadPartCommand(session.part, session.display, session.channel(), part));
  const MeshRecord before = session.part.mesh;

  // true multiplies vertices and box by 25.4; false divides. vertices[1] is the first facet's (47,
  // 0, 12), which becomes (1193.8, 0, 304.8), and box.max.y becomes 23 * 25.4 = 584.2.
  convertPartUnitsCommand(session.part, session.ui, true);
  EXPECT_DOUBLE_EQ(session.part.mesh.vertices[1].x, 47 * 25.4);
  EXPECT_DOUBLE_EQ(session.part.mesh.vertices[1].z, 12 * 25.4);
  EXPECT_EQ(session.part.mesh.normals, before.normals);
  EXPECT_DOUBLE_EQ(session.part.box.max.y, 23 * 25.4);

  convertPartUnitsCommand(session.part, session.ui, false);
  for (size_t i = 0; i < before.vertices.size(); ++i) {
    EXPECT_NEAR(session.part.mesh.vertices[i].x, before.vertices[i].x, 1e-12);
    EXPECT_NEAR(session.part.mesh.vertices[i].z, before.vertices[i].z, 1e-12);
  }
  EXPECT_NEAR(session.part.box.max.x, 47, 1e-12);
  // One repaint for the load and one for each conversion.
  EXPECT_EQ(ui.repaints, 3);

  // Without a mesh nothing moves.
  clearPartCommand(session.part, session.channel());
  // Set by hand after the clear. A conversion with an empty mesh must leave even this unrelated
  // box unchanged.
  session.part.box = {{1, 1, 1}, {2, 2, 2}};
  convertPartUnitsCommand(session.part, session.ui, true);
  EXPECT_EQ(session.part.box, (MeshBox{{1, 1, 1}, {2, 2, 2}}));
}

TEST_F(PartCommandsTest, ConvertingTheStockGivesItsTopSurfaceAndSaysSo) {
  smallStock();
  EXPECT_TRUE(convertStockToMeshCommand(session.stock, session.part, session.channel()));
  const MeshRecord& mesh = session.part.mesh;
  EXPECT_EQ(mesh.name, "Resultat Simulation");
  EXPECT_EQ(mesh.facetCount(), 4 * 2 * 2);
  // The box runs from the stock origin to the origin plus its sizes: (10 + 4, 20 + 2, 30 + 3) =
  // (14, 22, 33), the untouched top.
  EXPECT_EQ(session.part.box, (MeshBox{{10, 20, 30}, {14, 22, 33}}));
  EXPECT_EQ(ui.status, "Fin de conversion de maillage");
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(ui.repaints, 1);
}

TEST_F(PartCommandsTest, SaveWithoutAMeshShowsItsStatusAndAsksNothing) {
  EXPECT_FALSE(saveMeshStlCommand(session.part, session.channel(), answer(folder / "jamais.stl")));
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(ui.status, "Attention pas de Mesh chargé ou calculé");
  EXPECT_TRUE(ui.boxes.empty());
  // Only plaque.stl is in the folder, so no file was written for the unasked path.
  EXPECT_EQ(folder.entryCount(), 1u);  // the fixture only
}

TEST_F(PartCommandsTest, SaveWritesTheMeshWhereTheDialogSays) {
  ASSERT_TRUE(loadPartCommand(session.part, session.display, session.channel(), part));
  const fs::path saved = folder / "sortie.stl";
  EXPECT_TRUE(saveMeshStlCommand(session.part, session.channel(), answer(saved)));
  EXPECT_EQ(asked, 1);
  // A successful save records the written file as the part's path.
  EXPECT_EQ(session.part.StlPath, saved);
  EXPECT_EQ(ui.status, "Fin Ecriture fichier STL :" + saved.string());

  // The file reads back as the same facets.
  MeshRecord back;
  MeshBox box;
  ASSERT_TRUE(ReadStlFile(saved, back, box).ok());
  EXPECT_EQ(back.vertices, session.part.mesh.vertices);
  EXPECT_EQ(back.normals, session.part.mesh.normals);
  // rfind at position 0 is a starts-with test. The solid is named after the file's full path, not
  // the mesh's name "plaque", and the line ends in CRLF.
  EXPECT_EQ(TestFolder::bytes(saved).rfind("solid " + saved.string() + "\r\n", 0), 0u);
}

TEST_F(PartCommandsTest, SaveAndExportReportAFailedWrite) {
  ASSERT_TRUE(loadPartCommand(session.part, session.display, session.channel(), part));
  smallStock();
  const fs::path directory = folder / "dossier";
  fs::create_directory(directory);
  // An empty path and an existing directory both fail to open for writing. Each target is tried
  // with both commands.
  for (const fs::path& target : {fs::path{}, directory}) {
    SCOPED_TRACE(target.string());
    ui.boxes.clear();
    EXPECT_FALSE(saveMeshStlCommand(session.part, session.channel(), answer(target)));
    expectFailedWrite(" Sauver STL", "Erreur Ecriture fichier STL :" + target.string());
    // Even a failed write records the target as the part's path.
    EXPECT_EQ(session.part.StlPath, target);

    ui.boxes.clear();
    EXPECT_FALSE(
        exportStockStlCommand(session.part, session.stock.grid, session.channel(), target));
    // The export's box title and status differ from the save's (" Sauver Direct STL", capital F in
    // "Fichier"), so each is checked on its own.
    expectFailedWrite(" Sauver Direct STL", "Erreur Ecriture Fichier STL :" + target.string());
    EXPECT_EQ(session.part.StlPath, target);
  }
  // The failed writes neither replaced the directory nor created anything inside it.
  EXPECT_TRUE(fs::is_directory(directory));
  EXPECT_TRUE(fs::is_empty(directory));
}

TEST_F(PartCommandsTest, ExportWritesTheStocksTopSurfaceAndLeavesThePartAlone) {
  smallStock();
  ASSERT_TRUE(loadPartCommand(session.part, session.display, session.channel(), part));
  const MeshRecord before = session.part.mesh;
  const fs::path exported = folder / "brut.stl";
  EXPECT_TRUE(exportStockStlCommand(session.part, session.stock.grid, session.channel(), exported));
  EXPECT_EQ(session.part.StlPath, exported);
  EXPECT_EQ(ui.status, "Fin Ecriture Fichier STL :" + exported.string());
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(session.part.mesh.vertices, before.vertices);

  // The solid's name is the file's path, so the reference is written to the same place.
  const std::string bytes = TestFolder::bytes(exported);
  // Because the solid's name is the path, only a reference written to the same file can match byte
  // for byte. This shows the export writes exactly what WriteStockStl writes for the grid.
  ASSERT_TRUE(WriteStockStl(exported, session.stock.grid).ok);
  EXPECT_EQ(bytes, TestFolder::bytes(exported));
  EXPECT_NE(bytes.find("facet normal"), std::string::npos);
}

TEST_F(PartCommandsTest, StockFromAHeldPartAsksForNoFile) {
  ASSERT_TRUE(loadPartCommand(session.part, session.display, session.channel(), part));
  // Increment 1 gives 1 mm cells, so cell indices below match millimetres from the stock origin.
  session.stock.IncrementCourant = 1;
  // Zeroed so only the command's own repaint is counted.
  ui.repaints = 0;
  stockFromPartCommand(session, answer(folder / "autre.stl"));

  EXPECT_EQ(asked, 0);
  const StockGrid& g = session.stock.grid;
  EXPECT_EQ(g.lengthX, 50);
  EXPECT_EQ(g.lengthY, 20);
  EXPECT_EQ(g.heightZ, 20);
  // The origin's Z of -5 puts the part's flat top at 12 - (-5) = 17 above it. That is the height
  // the covered cells (10, 10) and (0, 0) hold.
  EXPECT_EQ(session.stock.setup.origin, (Point3{0, 0, -5}));
  EXPECT_EQ(g.cell(10, 10).height, 17);
  EXPECT_EQ(g.cell(0, 0).height, 17);
  // X 48 lies beyond the top facets' 47 mm, so that cell gets kUncoveredHeight. The vertical wall
  // at X 0 sets no height there.
  EXPECT_EQ(g.cell(48, 10).height, kUncoveredHeight);
  // The mesh is emptied once the stock is built, but its name "plaque" stays.
  EXPECT_TRUE(session.part.mesh.empty());
  EXPECT_EQ(session.part.mesh.name, "plaque");

  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(ui.stockDisplays, (std::vector<bool>{true, false}));
  EXPECT_EQ(ui.stockOrigins, (std::vector<Point3>{{0, 0, -5}}));
  EXPECT_EQ(session.tree.find("X_Maxi")->text, "Longueur (X) :50");
  EXPECT_EQ(ui.repaints, 1);
}

TEST_F(PartCommandsTest, StockFromPartLoadsOneFirstWhenNoneIsHeld) {
  struct Case {
    const char* what;
    bool answered;
    double increment;
    double lengthX;
    size_t boxes;
  } cases[] = {
      {"the file chosen", true, 1, 50, 0},
      {"too fine a step, coarsened twice", true, 0.001, 50, 2},
      // The box as it stands: never read, it is empty, and so is the stock.
      {"no file chosen", false, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    asked = 0;
    ui.boxes.clear();
    // Resetting the part means none is held, so the command must ask for a file in every case.
    session.part = {};
    session.stock.IncrementCourant = c.increment;
    stockFromPartCommand(session, answer(c.answered ? part : fs::path{}));

    // Each case opens the dialog exactly once, whether or not it is answered.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(session.part.StlPath, c.answered ? part : fs::path{});
    EXPECT_EQ(session.stock.grid.lengthX, c.lengthX);
    // A step of 0.001 is too fine: the command coarsens it twice, shows one box per step with the
    // same text, and still builds the 50-long stock.
    EXPECT_EQ(ui.boxes.size(), c.boxes);
    for (const auto& box : ui.boxes)
      EXPECT_EQ(box.text, "Limite de résolution dépasssée ");
    EXPECT_TRUE(session.part.mesh.empty());
  }
}

}  // namespace
}  // namespace tarvelo
