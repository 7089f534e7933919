#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "iso/full_interpreter.hpp"
#include "iso/machine.hpp"
#include "iso/simple_interpreter.hpp"

namespace tarvelo {

struct Session;

// The machine the interpreters drive, made of the session's stock, magazine and run state.
class SessionMachine final : public Machine {
 public:
  explicit SessionMachine(Session& session) : session_(session) {}

  bool straightMove(const StraightMove& move) override;
  void pathArc(const ProgramMove& arc) override;
  int32_t mountedTool() const override;
  bool changeTool(int32_t T) override;
  std::string toolName(int32_t T) const override;
  Point3 runSubProgram(const std::filesystem::path& path, const Point3& from) override;
  std::filesystem::path programFile() const override;
  PartPlacement partPlacement() const override;
  void showProgramOrigin(const Point3& origin) override;
  void eventsChanged() override;
  bool stopRequested() const override;
  void requestStop() override;
  void clearStop() override;

 private:
  Session& session_;
};

// The interpreters and the moves as the session's runs and commands call them.

// One straight move from start to end (program coordinates) with the mounted tool: the
// removal of the current mode (see cutStraightMove), then each collision hangs a node under
// "Event_" + CleFichier and a holder collision says so in the status panel; then the view
// follows when live update is on, and pending user events run.
void Execute_Deplacement_Lineaire(Session& session, const Point3& start, const Point3& end,
                                  int32_t linePosition, int32_t lineNumber, bool rapid);
// A straight move of a NUM run for the exported path (nothing when no one listens).
void notePathMove(Session& session, const Point3& from, const Point3& to, bool rapid, double feed,
                  int32_t lineNumber, int32_t linePosition);
// PointPrecedent := PointCourant; the point joins the drawn path; PointCourant := point.
void Noter_Point(Session& session, double x, double y, double z);
bool Changer_Outil(Session& session, int32_t T);
// A program set its origin: the boxes of the program-origin window take it, and it is shown.
void showProgramOrigin(Session& session, const Point3& origin);
// The program-origin window's box `box` (0 X, 1 Y, 2 Z, 3 ED) was typed: the box keeps the
// text as typed, X, Y and Z also set the program origin, and the view is repainted.
void programOriginTyped(Session& session, int box, std::string_view text);

uint32_t Executer_Bloc(Session& session, std::string& line, BlockRun& run);
uint32_t Analyser_Bloc(Session& session, std::string_view block, BlockValues& values,
                       bool& incremental);
void Ajouter_Evenement(Session& session, EventKind kind, std::string_view message,
                       const Point3& target, std::string_view blockText, bool inSubProgram,
                       int32_t repeat, std::string_view callingBlock);
// The analysis of a program file (see the interpreter's form), then the simulation tree.
bool Analyser_Fichier(Session& session, const std::filesystem::path& path, bool keepLists);

// Reads one normalised line into the session's EtatSimple and carries out the set-up
// directives a comment line holds: the stock origin and size, the grid step, a tool
// library named by the program (loaded, or made then loaded, from the application folder),
// a tool definition written into the current library, the library read again. Loading tools
// leaves the stock as it is. Returns the colour the editor shows the line in.
uint32_t Bloc_Simple(Session& session, std::string_view block);

// Back to the start of a program: the simple reader's motion code, the drawn path, the
// machine's position unknown again.
void RAZ_Interpreteur(Session& session);

}  // namespace tarvelo
