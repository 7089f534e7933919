#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "config/configuration.hpp"
#include "mesh/mesh_record.hpp"
#include "motion/cutting.hpp"
#include "stock/part_comparison.hpp"

namespace tarvelo {

// Parts of the session that the view reads as well as the commands and runs.

// The toolbar toggles the runs read: how the cut is computed and tested, what a run records
// and shows as it goes, whether it stops at the first error.
struct RunOptions {
  bool ModeCalcul = true;           // exact removal (false: mesh)
  bool TestCollAvecHolder = false;  // holder collision test
  bool VoirParcours = false;        // record the tool path
  bool VisuPendantSimu = false;     // live update of the view
  bool ArretSurErreur = false;
};

// What the view shows: the toolbar toggles of the drawing, the view on screen and the drawn
// path.
struct DisplayState {
  bool Repere = true;           // axes marker shown
  bool VoirOutil = false;       // tool shown
  bool showComparison = false;  // the stock in the comparison map's colours, not the tools'
  ViewValues view;
  std::vector<PathPoint> PathPoints{PathPoint{}};
  // The boxes X, Y, Z and ED of the program-origin window, as typed.
  std::array<std::string, 4> AxeOrigine{"0", "0", "0", "0"};
};

// The part mesh, its extent and the file it came from; its placement is recorded with the
// events of the full interpreter.
struct PartModel {
  MeshRecord mesh;
  MeshBox box;
  std::filesystem::path StlPath;
  // Counts the changes of the mesh and of its colour: the view rebuilds its list of the part
  // when it has drawn an older one.
  uint64_t revision = 0;

  void setColour(double red, double green, double blue) {
    mesh.red = red;
    mesh.green = green;
    mesh.blue = blue;
    ++revision;
  }
};

// One of the worst gouges with the program line that cut it (number 0 and no text when the
// line cannot be found: the node was never cut, or the program changed since the run).
struct GougeLine {
  GougeSpot spot;
  double z = 0;  // program Z of the part's surface there, for the view to centre on
  int32_t lineNumber = 0;
  std::string block;
};

// The last comparison of the stock with the design part, kept for the map and the tree.
struct PartCompareResult {
  bool done = false;
  PartComparison comparison;
  std::vector<GougeLine> worstGouges;
  // PartTopHeights of the grid compared: the map's colours follow the stock from it while
  // the grid keeps its origin and step.
  std::vector<double> partTop;
  Point3 origin;
  double increment = 0;
};

}  // namespace tarvelo
