#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/tree.hpp"
#include "app/ui_port.hpp"
#include "base/point3.hpp"
#include "iso/block_reader.hpp"
#include "iso/evaluator.hpp"
#include "iso/machine_state.hpp"
#include "iso/simple_interpreter.hpp"
#include "mesh/mesh_record.hpp"
#include "motion/geometry.hpp"
#include "tools/tool_record.hpp"

namespace tarvelo {

// One point of the drawn tool path: position, then the colour of the segment in 0..1.
struct PathPoint {
  double x = 0, y = 0, z = 0, r = 0, g = 0, b = 0;
};

// What the stock is made from: the origin of its lower corner in program coordinates,
// its size and the step of its Z-map grid.
struct StockSetup {
  Point3 origin;
  double lengthX = 100;
  double lengthY = 100;
  double heightZ = 100;
  double increment = 2;
};

// Base view values kept for the situation file.
struct ViewValues {
  float xm = 30, ym = 0, zm = 160;
  float zoom = 0.01f;
  float posX = -120, posY = 40, posZ = 0;
};

// One straight move handed to the linear-move executor, as recorded for tests and traces.
struct MoveRecord {
  Point3 start;
  Point3 end;
  int32_t linePosition = 0;
  int32_t lineNumber = 0;
  bool rapid = false;
};

// Counts of the last run, for summaries and reports.
struct RunCounters {
  int64_t lines = 0;
  int64_t moves = 0;
  int64_t toolChanges = 0;
};

// Collisions reported by the straight moves; the arcs compare them around their chords.
struct CollisionCounts {
  int64_t tool = 0;
  int64_t holder = 0;
};

// Everything a running program shares: one per application window, one per test.
struct Session {
  explicit Session(UiPort& ui);

  UiPort& ui;
  Tree tree;

  bool SituationChargee = false;
  bool SimulationEnCours = false;
  bool StopDemande = false;
  std::string FichierIso;
  std::string CleFichier;
  // Folder where situation files named by programs (TOOL_LIB) live.
  std::filesystem::path applicationFolder;
  std::filesystem::path CheminSituation;
  double IncrementCourant = 1;
  std::vector<PathPoint> PathPoints{PathPoint{}};
  std::array<std::string, 3> Delimiteurs;
  struct {
    int16_t arcClockwise = 0, arcCounterClockwise = 0, circleThroughPoint = 0, subProgramCall = 0;
  } CodesISO;

  // Toolbar toggles read at every move.
  bool VoirParcours = false;        // record the tool path
  bool ModeCalcul = true;           // exact removal (false: mesh)
  bool TestCollAvecHolder = false;  // holder collision test
  bool VisuPendantSimu = false;     // live update of the view
  bool ArretSurErreur = false;

  Point3 PointPrecedent;
  Point3 PointCourant;
  EtatSimple etatSimple;
  IsoVariables variables;

  StockSetup stock;
  ViewValues view;

  // The magazine: slots 0..Nb_Outil, slot 0 always empty.
  std::vector<ToolRecord> tools{ToolRecord{}};
  int16_t currentTool = 0;
  uint32_t cutColour = kDefaultToolColour;

  RunCounters counters;

  // The full interpreter: machine and block state, expression variables, G77/G79 state,
  // and what the simulation tree shows of a stepped run.
  MachineState machine;
  BlockState blockState;
  Vars evaluatorVariables;
  SubProgramState subPrograms;
  std::vector<EventRecord> EventList;
  std::vector<ToolChangeEntry> ToolChangeList;
  ProgramExtent programExtent;
  double machiningTime = 0;
  std::string programFileName;
  std::string partFileName;
  // The part mesh; its placement is recorded with the events.
  MeshRecord mesh;
  CollisionCounts collisions;
  // Caption text that follows the units of the full interpreter ("Halvicor (mm)").
  std::string unitsCaption;
  // Told of every line the full interpreter executes (G77 blocks included).
  std::function<void(std::string_view line, int32_t position)> onBlock;
  // When set, every straight move is appended here (tests, traces).
  std::vector<MoveRecord>* moveTrace = nullptr;
  // The clock of the status texts; tests fix it.
  std::function<std::chrono::system_clock::time_point()> now = [] {
    return std::chrono::system_clock::now();
  };

  void Init_Codes_ISO();
  void Afficher_Statut(std::string_view text, int level = 0);
  void Effacer_Statut();
  // Repaints the view; always true.
  bool Execute_mouvement();
};

}  // namespace tarvelo
