#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/point3.hpp"
#include "iso/block_table.hpp"
#include "motion/cutting.hpp"
#include "motion/geometry.hpp"

namespace tarvelo {

// What the full interpreter keeps from one block to the next.
struct MachineState {
  Axes6 position;  // X Y Z in millimetres, after units and sign factors
  // False until the first move of a run: before it the tool may be anywhere, so that move
  // only records where it ends.
  bool positionKnown = false;
  bool release = false;    // ends the wait of a program stop M0
  int32_t jumpTarget = 0;  // N number a running G77 range continues with after a G79
  std::string unitsText = "MM";
  float unitsFactor = 1;  // 25.4 in single precision for inches
  bool incremental = false;
  std::array<double, 6> AxisFactors{1, 1, 1, 1, 1, 1};  // sign of X Y Z A B C (G51)
  // A mirror turns G2 into G3 and back; kept with the factors.
  bool arcReversal = false;
  Point3 ProgramOrigin;
  int32_t N = 0;
  int16_t H = 0;
  int16_t M = 99;  // 99: no M word in the block
  int16_t T = 0;
  // The tool a T word alone has just mounted and listed; its M6 lists nothing more.
  int16_t toolWordChange = -1;
  std::string fText = "0";
  std::string sText = "0";
  float fValue = 0;
  float sValue = 0;
  double R = 0;              // last radius, also left by the arcs given by their centre
  std::string spindle;       // "M03", "M04", "M05"
  std::string coolant;       // "M08", "M09"
  std::string compensation;  // "G40", "G41", "G42"
};

inline constexpr int16_t kNoToolWordChange = -1;

// The block's own codes and the words it holds; reset at every block, so that a G code
// acts only in the block that holds it.
struct BlockState {
  int16_t plane = 17;
  int16_t motion = 1;
  int16_t units = 71;
  int16_t distance = 90;
  int16_t cycle = 80;
  int16_t origin = 0;
  int16_t subProgram = 0;
  int16_t mirror = 0;
  int16_t compensationCode = 40;
  // The L variable the block assigned, -1 when none.
  int32_t assignment = -1;

  bool hasCoordinate = false;  // any of X Y Z A B C I J K R
  bool hasMotion = false;      // the block moves
  bool hasX = false, hasY = false, hasZ = false, hasA = false, hasB = false, hasC = false;
  bool hasI = false, hasJ = false, hasK = false, hasR = false;
  bool blockDelete = false;
  bool hasN = false;
  bool hasGWord = false;
  bool hasMotionG = false;
  bool hasM = false, hasF = false, hasH = false, hasS = false, hasT = false;
  bool hasSpindleM = false, hasCoolantM = false, hasCompensationG = false;
};

// The words of one block as programmed (before units and factors).
struct BlockValues {
  double X = 0, Y = 0, Z = 0, A = 0, B = 0, C = 0, I = 0, J = 0, K = 0;
};

// Longest block text an event or a tool change keeps, in bytes: a program looping over a
// line of megabytes would otherwise keep a copy of it per pass.
inline constexpr size_t kMaxEventText = 1000;

// One simulation event, as the tree shows it.
struct EventRecord {
  EventKind kind = EventKind::None;
  std::string message;
  Point3 target;
  std::string blockText;
  Axes6 position;
  Point3 placement;  // of the part mesh
  double placementAngle = 0;
  Point3 programOrigin;
  double programOriginAngle = 0;
  int16_t reserved = 0;
  bool inSubProgram = false;
  int32_t repeat = 0;
  std::string callingBlock;
  // Character offset of the line in the program; -1 until the continue run sets it.
  int32_t programPosition = -1;
};

// A tool change met by the interpreter or by the program analysis.
struct ToolChangeEntry {
  std::string text;  // "T3 - (name)"
  int16_t T = 0;
  std::string blockText;
  int32_t lineNumber = 0;
  // Machining time from this change to the next: the change itself and the moves after it.
  double seconds = 0;
};

// The extent of the program seen by the analysis; it always includes 0.
struct ProgramExtent {
  Point3 min;
  Point3 max;
};

// The small window that lists the blocks of a running G77 range.
struct G77Window {
  bool visible = false;
  // Each block is appended after a line break, as the window's text grows.
  std::string text;
  std::vector<uint32_t> blockColours;
};

// G77 ranges and G79 jumps.
struct SubProgramState {
  BlockTable TableBlocsN;
  bool DansSousProgramme = false;
  int depth = 0;               // G77 calls running one inside the other
  bool depthExceeded = false;  // the run was stopped because the calls went too deep
  // Blocks run by the outermost G77 call and those it made; past the budget the run stops.
  int64_t blocksRun = 0;
  int64_t blockBudget = 1'000'000;
  bool blocksExceeded = false;  // the run was stopped because the calls ran too many blocks
  bool ModePasAPas = false;     // step mode: wait for ContinuerDemande after each block
  bool ContinuerDemande = false;
  G77Window window;
};

// Deepest nesting of G77 calls; a range that calls itself stops there.
inline constexpr int kMaxSubProgramDepth = 64;
// Text of the G77 window: the oldest blocks are dropped beyond this many bytes, so that a
// range repeated without end does not fill the memory.
inline constexpr size_t kMaxG77WindowText = 1 << 20;

}  // namespace tarvelo
