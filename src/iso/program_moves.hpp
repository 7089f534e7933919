#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/point3.hpp"
#include "motion/arc_path.hpp"

namespace tarvelo {

// One line of a program as the interpreters of the world's dialects read it: the decoded
// text, its number from 1 and the character offset of its start as the editor counts them.
struct ProgramLineText {
  std::string text;
  int32_t number = 0;
  int32_t position = 0;
};

enum class MoveKind : uint8_t { Rapid, Feed, Arc };

// One move in execution order, in millimetres, in the frame the stock's origin is given in
// (the program's coordinates with the work offsets, G52 and G92 applied): what the machine
// runs, what `--path` writes and what the cut and the cycle time take.
struct ProgramMove {
  MoveKind kind = MoveKind::Feed;
  Point3 from;
  Point3 to;
  // Arcs only: the centre in the arc's plane at the start's height, the unit normal about
  // which the arc runs counter-clockwise, and the full turns beyond the first.
  Point3 centre;
  Point3 axis{0, 0, 1};
  int32_t turns = 0;
  // The feed in mm/min the move runs at (inverse-time and per-revolution feeds converted);
  // 0 for a rapid or when no feed was programmed.
  double feed = 0;
  int32_t tool = 0;  // the tool mounted when the move runs
  int32_t lineNumber = 0;
  int32_t linePosition = 0;

  ArcPath arc() const { return {from, to, centre, axis, turns}; }
};

// What the interpreter of the world's dialects drives: the machine that moves, changes
// tools and waits, and the user who reads what it could not carry out. The application
// implements it over the session; tests record what it receives.
class MoveSink {
 public:
  virtual ~MoveSink() = default;

  // Runs one move. False when the run must stop (a holder collision, a stop request).
  virtual bool move(const ProgramMove& move) = 0;
  // Mounts tool T (0 unmounts). False when refused: the sink has said why, the run ends.
  virtual bool changeTool(int32_t T, const ProgramLineText& line) = 0;
  // A dwell or a wait the cycle time counts.
  virtual void dwell(double seconds, int32_t lineNumber) = 0;
  // A text for the user: something the run did not carry out, or did differently from
  // what the program says (already in the user's language, named with its first line).
  virtual void warning(std::string_view text, int32_t lineNumber) = 0;
  // A message the program shows the operator ((MSG, ...), MSG("...")).
  virtual void message(std::string_view text, int32_t lineNumber) = 0;

  // The radius of tool T in mm (0 for no such tool): cutter radius compensation uses it.
  virtual double toolRadius(int32_t T) const = 0;
  // The number of the tool whose name is `name` (T="NAME" of some controls); 0 when none.
  virtual int32_t toolByName(std::string_view name) const = 0;
  // The lines of a sub-program kept in its own file (o<name> call, M98 P with no O block
  // in the program, Siemens calls by name); nothing when there is no such file.
  virtual std::optional<std::vector<ProgramLineText>> subProgramFile(std::string_view name) = 0;
  virtual bool stopRequested() const = 0;
};

}  // namespace tarvelo
