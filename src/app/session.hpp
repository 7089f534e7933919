#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/tree.hpp"
#include "app/ui_port.hpp"
#include "base/point3.hpp"
#include "base/worker_pool.hpp"
#include "config/configuration.hpp"
#include "config/text_table.hpp"
#include "config/user_settings.hpp"
#include "iso/block_reader.hpp"
#include "iso/evaluator.hpp"
#include "iso/machine_state.hpp"
#include "iso/simple_interpreter.hpp"
#include "mesh/mesh_record.hpp"
#include "motion/geometry.hpp"
#include "stock/mesh_removal.hpp"
#include "stock/stock_grid.hpp"
#include "tools/holder_record.hpp"
#include "tools/holder_sections.hpp"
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

// A collision met by a straight move, kept for reports of the run.
enum class RunEventKind { RapidThroughMaterial, HolderCollision };
struct RunEvent {
  RunEventKind kind = RunEventKind::RapidThroughMaterial;
  int32_t lineNumber = 0;
  int32_t linePosition = 0;
  int16_t section = 0;  // the holder section from 1; 0 for the tool
  std::string text;     // as its tree node shows it
  Point3 position;      // end of the move, program coordinates
  double depth = 0;     // the collision length
  std::string block;    // the program line that made the move
};

// Everything a running program shares: one per application window, one per test.
struct Session {
  explicit Session(UiPort& ui);

  // Large moves are computed on this many threads (the caller's included); 1 at first. The
  // stock ends the same whatever the count.
  void useThreads(int threads);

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
  bool Repere = true;      // axes marker shown
  bool VoirOutil = false;  // tool shown

  Point3 PointPrecedent;
  Point3 PointCourant;
  EtatSimple etatSimple;
  IsoVariables variables;

  StockSetup stock;
  // The Z-map, rebuilt from `stock` and IncrementCourant by ReinitStock; empty (increment 0)
  // until the first re-initialisation.
  StockGrid stockGrid;
  // Threads that share the rows of large moves (see useThreads).
  std::unique_ptr<WorkerPool> workers;
  // The swept envelope of the last mesh-mode move, kept for drawing.
  EnvelopeList envelope;
  // The view on screen.
  ViewValues view;
  // What the situation file configures besides the stock and the tools.
  Configuration config;
  // The part mesh, its extent and the file it came from; its placement is recorded with
  // the events of the full interpreter.
  MeshRecord mesh;
  MeshBox meshBox;
  std::filesystem::path StlPath;
  // The boxes X, Y, Z and ED of the program-origin window, as typed.
  std::array<std::string, 4> AxeOrigine{"0", "0", "0", "0"};

  // The per-user settings, where they live, and the texts of the chosen language.
  UserSettings settings;
  std::filesystem::path settingsFile;
  TextTable texts;

  // The magazine: slots 0..Nb_Outil, slot 0 always empty; the holders share the slots.
  std::vector<ToolRecord> tools{ToolRecord{}};
  std::vector<HolderRecord> holders{HolderRecord{}};
  int16_t currentTool = 0;
  uint32_t cutColour = kDefaultToolColour;
  // Built at the last tool change of a run from a file with the holder test on.
  HolderSections holderSections;

  RunCounters counters;
  // Tool changes of the last run over a whole program with the simple interpreter.
  std::vector<ToolChangeEntry> runToolChanges;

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
  CollisionCounts collisions;
  // Every collision of the straight moves, in order; whoever reports a run empties it first.
  std::vector<RunEvent> runEvents;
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

  // The program line being executed, for the events its moves record; set by the runs.
  std::string currentBlock;

  void Init_Codes_ISO();
  // Empties what a run over a whole program records: counters, tool changes, events.
  void startRunRecords();
  // The text of a numbered message in the chosen language.
  std::string Msg(int32_t id) const { return texts.Msg(id); }
  void Afficher_Statut(std::string_view text, int level = 0);
  void Effacer_Statut();
  // Repaints the view; always true.
  bool Execute_mouvement();
};

// The situation load of the application's start: Charger_Situation, then the working
// increment becomes the stock's. Without a loadable situation the default stock is built.
void loadSituationAtStartUp(Session& session, const std::filesystem::path& path);

}  // namespace tarvelo
