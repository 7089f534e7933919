#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_plan.hpp"
#include "app/session_parts.hpp"
#include "base/point3.hpp"
#include "config/configuration.hpp"
#include "config/setup_state.hpp"
#include "iso/interpreter_state.hpp"
#include "iso/program_moves.hpp"
#include "mesh/mesh_record.hpp"
#include "motion/cutting.hpp"
#include "ports/tree.hpp"
#include "ports/ui_port.hpp"
#include "ports/user_channel.hpp"
#include "stock/stock_setup.hpp"
#include "tools/magazine.hpp"

namespace tarvelo {

// Counts of the last run, for summaries and reports.
struct RunCounters {
  int64_t lines = 0;
  int64_t moves = 0;
  int64_t toolChanges = 0;
};

// What stops a run besides the user: a count of lines, a time from `start`. Zero: no limit.
enum class RunLimit { None, Lines, Time };
struct RunLimits {
  int64_t maxLines = 0;
  double maxSeconds = 0;
  std::chrono::steady_clock::time_point start;
  RunLimit reached = RunLimit::None;
};

// What a run over a whole program watches besides its cuts (see run_checks.hpp): the
// warnings it gave, the moves that had a tool and reached the stock, the tool change its
// time goes to.
struct RunWatch {
  std::vector<std::string> warnings;
  bool feedWarned = false;
  bool lowerCaseWarned = false;
  int64_t movesWithTool = 0;
  int64_t movesInStock = 0;
  // The list and entry of the last tool change; the time of the moves after it adds there.
  std::vector<ToolChangeEntry>* timedList = nullptr;
  size_t timedEntry = 0;
};

// Where a run stands: the loaded situation and program, the stop request, the tool's
// position, what the run records.
struct RunState {
  RunOptions options;
  bool SituationChargee = false;
  bool SimulationEnCours = false;
  bool StopDemande = false;
  std::string FichierIso;
  std::string CleFichier;
  Point3 PointPrecedent;
  Point3 PointCourant;
  RunCounters counters;
  // Tool changes of the last run over a whole program with the simple interpreter.
  std::vector<ToolChangeEntry> runToolChanges;
  // Every collision of the straight moves, in order; whoever reports a run empties it first.
  CollisionLog collisions;
  RunWatch watch;
  RunLimits limits;
  // A tool mounted before the first line of a run over a whole program, as if the program
  // began with "T<n> M6"; 0: none.
  int32_t startTool = 0;
  // The program line being executed, for the events its moves record; set by the runs.
  std::string currentBlock;
  // When set, every straight move is appended here (tests, traces).
  std::vector<MoveRecord>* moveTrace = nullptr;
  // How the runs read a program: the dialect asked for this session (tarvelo-sim's
  // --dialect; "" keeps the situation's), a full interpreter even where the simple reader
  // would do (--full), and the plan of the last run over a whole program.
  std::string dialectAsked;
  // The last run over a whole program ended on a refused tool change.
  bool toolRefused = false;
  bool fullAsked = false;
  RunPlan plan;
  // When set, told of every programmed move in execution order, arcs whole (the exported
  // path); the first move of a run, which only records where the tool is, is not one.
  std::function<void(const ProgramMove&)> pathListener;
  // The clock of the status texts; tests fix it.
  std::function<std::chrono::system_clock::time_point()> now = [] {
    return std::chrono::system_clock::now();
  };
};

// Everything a running program shares: one per application window, one per test. The parts
// are what the layers below take; a function takes the parts it reads and writes.
struct Session {
  explicit Session(UiPort& ui);

  UiPort& ui;
  Tree tree;
  RunState run;
  DisplayState display;
  SetupState setup;
  StockState stock;
  PartModel part;
  Magazine magazine;
  InterpreterState interp;
  // The last comparison of the stock with the design part (map colours, tree nodes).
  PartCompareResult compare;

  // Empties what a run over a whole program records: counters, tool changes, events.
  void startRunRecords();
  // The text of a numbered message in the chosen language, its %1, %2... filled in.
  std::string Msg(int32_t id) const { return setup.texts.Msg(id); }
  std::string Msg(int32_t id, std::initializer_list<std::string_view> args) const {
    return setup.texts.Msg(id, args);
  }
  void Afficher_Statut(std::string_view text, int level = 0);
  void Effacer_Statut();
  // The status panel, boxes and texts, for the functions that take no more of the session.
  UserChannel channel() { return {ui, setup.texts}; }
};

}  // namespace tarvelo
