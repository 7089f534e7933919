#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/point3.hpp"
#include "base/text_table.hpp"
#include "iso/dialect.hpp"
#include "iso/program_moves.hpp"

namespace tarvelo {

// The machine's set-up that a program of a world dialect runs against.
struct GcodeSetup {
  Dialect dialect = Dialect::Iso;
  // G54..G59 then G59.1..G59.3, in mm; the user edits them, G10 L2/L20 set them.
  std::array<Point3, 9> workOffsets{};
  // G54.1 P1..P48 (Fanuc's additional work offsets), in mm.
  std::array<Point3, 48> extraWorkOffsets{};
  // The reference positions of G28 and G30 in the frame of the moves; when not set, the
  // tool goes through the intermediate point straight up to `safeZ` and stays above it.
  std::optional<Point3> referenceG28;
  std::optional<Point3> referenceG30;
  double safeZ = 50;  // the stock's top plus a clearance, in the frame of the moves
  // The tool mounted before the first line (0: none).
  int32_t startTool = 0;
  // The tool's position before the first move; unknown when not set: the first move then
  // only records where the tool is.
  std::optional<Point3> startPosition;
  // An arc whose radius at the end differs from its radius at the start by more than this
  // (mm) is said, with its line.
  double arcRadiusTolerance = 0.002;
  // Blocks a run executes at most, loops and calls included, before it stops and says so.
  int64_t blockBudget = 50'000'000;
};

// How a run of a world dialect ended.
struct GcodeRunResult {
  bool completed = false;  // the end of the program or M2/M30 was reached
  bool stopped = false;    // the sink asked to stop (a collision, the user, a refused tool)
  bool failed = false;     // the program could not go on (the sink was told why)
  int64_t blocks = 0;      // blocks executed
  int64_t moves = 0;       // moves handed to the sink
  Point3 position;         // where the tool ended
};

// Runs a program of a world dialect (ISO/Fanuc, RS274NGC, Siemens) from its first line:
// modal state, units (an inch program is scaled to mm), arcs, canned cycles, work offsets,
// G28/G30, G52/G92, cutter radius compensation, tool changes and dwells reach the sink as
// moves; every word it does not carry out is said once, with its first line.
GcodeRunResult runGcodeProgram(std::vector<ProgramLineText> lines, const GcodeSetup& setup,
                               MoveSink& sink, const TextTable& texts);

}  // namespace tarvelo
