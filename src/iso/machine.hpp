#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/point3.hpp"
#include "base/text_table.hpp"
#include "iso/interpreter_state.hpp"
#include "iso/program_moves.hpp"
#include "ports/ui_port.hpp"

namespace tarvelo {

// Which straight moves add a point to the drawn tool path.
enum class PathMark {
  IfShown,  // a programmed move: only while the path is shown
  Always,   // a chord of an arc that records its points
  Never,    // a chord of an arc that does not
};

// One straight move the interpreters ask for, in program coordinates.
struct StraightMove {
  Point3 from;
  Point3 to;
  int32_t linePosition = 0;  // character offset of the line in the program
  int32_t lineNumber = 0;    // number of the line in the run
  bool rapid = false;        // G0
  PathMark path = PathMark::IfShown;
  // False for the first move of a run: the tool's position before it is unknown, so the
  // move only records where the tool is.
  bool cut = true;
};

// Where the part mesh was placed; the events record it.
struct PartPlacement {
  Point3 position;
  double angle = 0;
};

// What the interpreters drive: the machine that cuts, changes tools and runs sub-program
// files, and the stop request that ends a run. The application implements it over its
// stock, magazine and run state.
class Machine {
 public:
  virtual ~Machine() = default;

  // Cuts one straight move. True when the tool holder met material (the run then stops).
  virtual bool straightMove(const StraightMove& move) = 0;
  // An arc about to be cut in chords: its geometry and line, for the exported path (the
  // machine fills in the feed and the tool).
  virtual void pathArc(const ProgramMove& arc) = 0;
  // The tool in the spindle (0: none).
  virtual int32_t mountedTool() const = 0;
  // Mounts tool T; false when refused (the machine has said why).
  virtual bool changeTool(int32_t T) = 0;
  // The name of the tool in slot T; "" for no such slot.
  virtual std::string toolName(int32_t T) const = 0;
  // G77 H: runs the program file inside the current run with the simple interpreter, the
  // tool starting at `from`; returns where the tool ends.
  virtual Point3 runSubProgram(const std::filesystem::path& path, const Point3& from) = 0;
  // The program file being run; sub-program files are looked for beside it.
  virtual std::filesystem::path programFile() const = 0;
  virtual PartPlacement partPlacement() const = 0;
  // A program set its origin (G54, G59): shown in program units, kept for the set-up.
  virtual void showProgramOrigin(const Point3& origin) = 0;
  // The event list grew (by one event, or by a jump or a sub-program's events).
  virtual void eventsChanged() = 0;

  virtual bool stopRequested() const = 0;
  virtual void requestStop() = 0;
  virtual void clearStop() = 0;
};

// The interpreters' view of the world: their state, the machine, the user interface and the
// texts of its language.
struct IsoContext {
  InterpreterState& state;
  Machine& machine;
  UiPort& ui;
  const TextTable& texts;

  void status(std::string_view text, int level = 0) { ui.showStatus(text, level); }
};

}  // namespace tarvelo
