#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo {

// How a program's words are read: the NUM control, or the controls CAM
// systems write for.
enum class Dialect : uint8_t {
  Num,      // I J K absolute, G70/G71, L variables, G77/G79
  Iso,      // Fanuc, Haas and the many ISO controls
  Rs274,    // LinuxCNC, Mach3, Grbl: the ISO set plus O-word control and named parameters
  Siemens,  // 840D: ";" comments, R parameters, AC()/IC(), CYCLE8x, TRANS
};

// What a dialect changes in the reading and the execution; one interpreter reads through it.
struct DialectProfile {
  Dialect dialect = Dialect::Iso;
  bool relativeArcCentres = true;  // I J K from the start (G91.1), not absolute (G90.1)
  bool semicolonComments = false;  // ";" comments out the rest of the line
  bool hashVariables = true;       // #n, [expressions]
  bool oWordControl = false;       // o<name> sub/call/if/while/repeat, #<named> parameters
  bool programNumbers = true;      // O1234 starts a program or a sub-program (M98/M99, G65)
  bool siemensSyntax = false;      // R parameters, X=expr, AC()/IC(), CYCLE8x, TRANS, MSG
  bool inchCodesG20 = true;        // G20/G21 (G70/G71 in NUM; G70/G71 and G700/G710 Siemens)
};

const DialectProfile& dialectProfile(Dialect dialect);

// "num", "iso", "rs274", "siemens".
std::string_view dialectName(Dialect dialect);
std::optional<Dialect> dialectFromName(std::string_view name);

// Why a dialect was chosen: the evidence and the first line that shows it.
enum class DialectEvidence : uint8_t {
  Chosen,             // the user chose it
  NumCodes,           // G77/G79, L variables, G70/G71 as units
  InchOrMetricG20,    // G20/G21
  RelativeCentres,    // arcs whose I J K only make sense from the start
  ProgramNumbers,     // % and O numbers, M98/M99
  OWords,             // o<name> sub/call/if/while, #<named> parameters
  SemicolonComments,  // ";" comments
  SiemensWords,       // CYCLE8x, R parameters, MSG(), TRANS, AC()/IC(), DEF
  NothingToTell,      // nothing decides: the program runs as NUM
  // Added after the first ones, so that their numbers stay:
  Rs274Words,       // G91.1/G90.1, (MSG,...), G64 P, lower case, LinuxCNC/Mach3/Grbl named
  AbsoluteCentres,  // arcs whose I J K only make sense as absolute points (NUM)
};

struct DialectChoice {
  Dialect dialect = Dialect::Num;
  DialectEvidence evidence = DialectEvidence::NothingToTell;
  std::string word;        // the word that shows it ("G21", "o100 sub", "CYCLE81")
  int32_t lineNumber = 0;  // its first line, from 1; 0 for none
};

// Tells the dialect of a program from its text alone (a pure function, one pass; the rules
// and their order are written in dialect.cpp).
DialectChoice detectDialect(std::string_view programText);

}  // namespace tarvelo
