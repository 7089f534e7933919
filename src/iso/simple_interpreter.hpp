#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/point3.hpp"

namespace tarvelo {

// State of the one-pass reader used by the runs over a whole program.
struct EtatSimple {
  double X = 0, Y = 0, Z = 0, A = 0, B = 0, C = 0;
  int16_t motionCode = 999;  // last G; 999 none yet
  int16_t mCode = 0;         // the run sets 99 ("none") before each line
  // Whether the last line asks for a move: not a comment or a directive, nor a line of M
  // words alone.
  bool moves = true;
  std::string fText = "0";
  std::string sText = "0";
  int16_t T = 0;
};

inline constexpr int16_t kNoMotion = 999;
inline constexpr int16_t kNoMCode = 99;

// Editor colours of the lines (colour numbers, red in the lowest byte).
namespace line_colour {
inline constexpr uint32_t kRapid = 255;
inline constexpr uint32_t kLinear = 16711680;
inline constexpr uint32_t kOrigin = 14653050;
inline constexpr uint32_t kSpecial = 33023;  // G150, G151, M2
inline constexpr uint32_t kToolChange = 32768;
inline constexpr uint32_t kProgramEnd = 16711935;
inline constexpr uint32_t kOther = 0;
inline constexpr uint32_t kComment = 4144959;
inline constexpr uint32_t kDirective = 250;
}  // namespace line_colour

// "(TOOL_LIB NAME 12)": a library file NAME.dat of 12 slots, made when missing.
struct ToolLibDirective {
  std::string name;
  int32_t slots = 0;
};

// "(TOOL_DEF n |Type|Diametre|...)": keys to write into the tool's section.
struct ToolDefDirective {
  std::string section;
  std::vector<std::pair<std::string, std::string>> keys;
};

// The set-up directives a comment line holds, as read; the run carries them out in this
// order.
struct SetupDirectives {
  std::optional<Point3> stockOrigin;  // (ORIGINE X Y Z)
  std::optional<Point3> stockSize;    // (BLK FORM DIM X Y Z)
  std::optional<double> increment;    // (INCREMENT step), never 0 or less
  std::optional<ToolLibDirective> toolLib;
  std::optional<ToolDefDirective> toolDef;
  bool initLib = false;  // (INIT_LIB)
};

// Reads one normalised line into `state`, the set-up directives of a comment line into
// `directives` (when given), and returns the colour the editor shows the line in.
uint32_t Bloc_Simple(EtatSimple& state, std::string_view block,
                     SetupDirectives* directives = nullptr);

void Init_Interpreteur_Simple(EtatSimple& state);

}  // namespace tarvelo
