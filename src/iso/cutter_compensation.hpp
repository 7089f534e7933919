#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/point3.hpp"
#include "iso/program_moves.hpp"

namespace tarvelo {

// Cutter radius compensation in the XY plane as RS274NGC runs it: G41 keeps the tool left of
// the programmed path, G42 right, G40 ends it. A filter between the programmed moves and the
// machine: it holds the last element until the next one shows the corner, then hands the
// compensated moves on.
//
// How the caller drives it:
//  - Every move goes through add(), also while compensation is off (it is then handed on
//    unchanged), with `from` and `to` as programmed: the caller keeps counting in programmed
//    coordinates and never needs the compensated ones.
//  - G41/G42: start(side, radius). The caller turns its D word into the radius (RS274NGC: the
//    diameter of tool D, or the D word itself for G41.1/G42.1, halved). A negative radius
//    swaps the side; a zero radius hands every move on unchanged.
//  - The first move in XY after start() is the entry move: it runs from where the tool is to
//    the point one radius beside the end of the programmed move, square to it (an arc entry
//    ends on the offset arc, tangent to it). A move with no XY motion before the entry is an
//    error, as in RS274NGC; a control that allows it can call start() at the first XY move.
//  - While it is on, a move with no XY motion (a plunge, a retract) keeps the compensated XY.
//    Convex corners get an arc around the programmed corner (a straight traverse between the
//    two offset points for a rapid); concave corners end at the meeting of the offset
//    elements; corners within 0.05 rad of straight get neither.
//  - G40: stop() hands on what is held; the next move is the exit move, from the compensated
//    point to its programmed end, and must be straight. stop() at the end of the program too.
//  - Dwells and messages may be run at once: only their order against the held move differs
//    from the controller, not the path. A tool change while compensation is on is refused by
//    RS274NGC; the caller says so (or calls stop() first).
//  - add() and stop() return false when the run must end: when error() is set, the path cannot
//    be compensated (nothing more is handed on); otherwise the Emit callback asked to stop.
class CutterCompensation {
 public:
  enum class Side : uint8_t { Left, Right };

  enum class Fault : uint8_t {
    EntryTooShort,        // the entry move is not longer than the tool radius
    ArcTooTight,          // an arc cut on its inside whose radius is not above the tool's
    ConcaveCornerNoFit,   // in a concave corner the offset elements do not meet
    ConcaveCornerGouge,   // a concave corner backs the previous move up past its start
    ExitMoveNotStraight,  // the move just after G40 is an arc
    ArcNotInPlane,        // an arc outside the XY plane while compensation is on
  };
  // The fault and the line it was found on.
  struct Error {
    Fault fault;
    int32_t lineNumber = 0;
    int32_t linePosition = 0;
  };

  // Hands one compensated move on; false stops the run.
  using Emit = std::function<bool(const ProgramMove&)>;

  explicit CutterCompensation(Emit emit);

  // Between start() and stop().
  bool active() const { return mode_ != Mode::Off; }
  // G41/G42 with the tool radius in mm. False, changing nothing, while already active:
  // RS274NGC refuses it and the caller says so.
  bool start(Side side, double radius);
  // One programmed move.
  bool add(const ProgramMove& programmed);
  // G40, or the end of the program: hands on what is held. The line is the G40 block's, for
  // an error found there (a held move that now runs backwards).
  bool stop(int32_t lineNumber = 0, int32_t linePosition = 0);
  const std::optional<Error>& error() const { return error_; }

 private:
  enum class Mode : uint8_t { Off, Entry, On };

  bool enter(const ProgramMove& programmed);
  bool follow(const ProgramMove& programmed);
  bool fail(Fault fault, const ProgramMove& programmed);
  void hold(const ProgramMove& element, const ProgramMove& programmed, const Point3& endTangent,
            double turn);
  // Moves the end of the held element (and of the moves with no XY motion after it) to the
  // point p of a concave corner.
  void moveHeldEnd(const Point3& p);
  // Hands on what is held, unless the held move now runs backwards.
  bool flushChecked(const ProgramMove& programmed);
  bool flush();
  bool hand(const ProgramMove& move);

  Emit emit_;
  Mode mode_ = Mode::Off;
  double side_ = 1;  // +1 left, -1 right
  double radius_ = 0;
  std::optional<Error> error_;

  // The last element in XY, compensated, and the moves with no XY motion after it: a concave
  // corner still moves their end.
  std::optional<ProgramMove> held_;
  std::vector<ProgramMove> heldAfter_;
  bool heldIsEntry_ = false;
  Point3 heldDirection_;  // the held element's programmed direction (straight)
  double heldSweep_ = 0;  // and sweep (arc)
  Point3 endTangent_;     // the programmed direction at the end of the held element
  double heldTurn_ = 0;   // +1 counter-clockwise arc, -1 clockwise, 0 straight
  Point3 tool_;           // where the held moves leave the tool
  // After G40: where the tool is, which the next move starts from.
  std::optional<Point3> exitFrom_;
};

}  // namespace tarvelo
