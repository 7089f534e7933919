#pragma once
// The independent reference for the paths `tarvelo-sim --path` writes: LinuxCNC's standalone
// interpreter rs274 runs the same program, its canonical commands become moves in the same
// frame and units, and two paths are compared point by point.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/point3.hpp"

namespace tarvelo::refpath {

enum class Kind : uint8_t { Rapid, Feed, Arc };

// One move in mm, in the frame of the stock's origin (program coordinates with the work
// offsets applied). Arcs run counter-clockwise about `axis` around `centre` (in the arc's
// plane at the start's height), `turns` full turns beyond the first; the radius changes
// linearly with the angle when the start and end radii differ.
struct Move {
  Kind kind = Kind::Feed;
  Point3 from;
  Point3 to;
  Point3 centre;
  Point3 axis{0, 0, 1};
  int32_t turns = 0;
  double feed = 0;  // mm/min; negative when not known (inverse-time or per-revolution feed)
  int32_t tool = 0;
  int32_t line = 0;  // the program line, from 1; 0 when not known
  // Half the last digit the numbers were given with, in mm (rs274 prints four decimals of
  // the program's unit); 0 for numbers read at full precision.
  double rounding = 0;
};

// The machine rs274 runs against; lengths in mm (rs274 alone counts its tool table and
// parameter file in inches: they are converted when written).
struct Rs274Setup {
  std::vector<std::pair<int32_t, double>> toolDiameters;  // T and its diameter
  Point3 referenceG28;  // where G28 and G30 go, in the frame of the moves
  Point3 referenceG30;
  // The block-delete switch: on, blocks that begin with '/' are skipped.
  bool blockDelete = true;
};

struct Rs274Run {
  bool completed = false;  // ran to its end; a missing M2 or % at the end is forgiven
  std::string error;       // what rs274 said when it stopped on an error
  std::vector<Move> moves;
  std::string canon;  // its canonical commands, for the report of a difference
};

// Runs the program args[0] in `dir` with standard output and error into files and `env` added
// to its environment; its exit status (128 + the signal when killed, -1 when it could not
// start).
int runCommand(const std::vector<std::string>& args, const std::filesystem::path& dir,
               const std::filesystem::path& out, const std::filesystem::path& err,
               const std::vector<std::pair<std::string, std::string>>& env = {});

// The path of rs274 on PATH; empty when it is not installed.
std::string findRs274();

// Gives every line the block number of its line (replacing its own N word), so that the
// canonical commands tell which line they come from. Blank lines and % lines stay as they are.
std::string numberLines(std::string_view program);

// Reads rs274's canonical commands (units, offsets, rotation, plane, tools, feeds, moves).
Rs274Run parseCanon(std::string_view canon);

// Runs rs274 on `program` (numbered by numberLines) with a tool table and parameter file
// written into `workDir`.
Rs274Run runRs274(const std::string& rs274, const std::filesystem::path& program,
                  const Rs274Setup& setup, const std::filesystem::path& workDir);

struct PathRead {
  std::vector<Move> moves;
  std::string error;  // empty when every line was read
};

// Reads the JSON Lines of `--path`.
PathRead parsePathJsonl(std::string_view text);

// The points of a move: its ends, and for an arc `perTurn` points per turn between them.
std::vector<Point3> samplePoints(const Move& move, int32_t perTurn = 64);

// Compares two paths after dropping the straight moves of no length from both: same number of
// moves, same kinds and tools, same feeds where both know them, every sampled point within
// `tolerance` mm (plus the rounding of the numbers read). Where the tool stands before the
// program is each machine's own: the first move's start is not compared, and when `ours`
// begins where the reference's first straight move ends (a machine that did not know its
// start made no such move), that move is left out. Empty when they agree, else the first
// difference with its line.
std::string comparePaths(const std::vector<Move>& reference, const std::vector<Move>& ours,
                         double tolerance = 1e-3);

}  // namespace tarvelo::refpath
