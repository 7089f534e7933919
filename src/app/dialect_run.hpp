#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "iso/dialect.hpp"
#include "iso/gcode_interpreter.hpp"
#include "iso/machine_state.hpp"
#include "iso/program_moves.hpp"

namespace tarvelo {

struct Session;

// Which interpreter a run over a whole program uses.
enum class ProgramInterpreter : uint8_t {
  Simple,   // the one-pass reader of straight moves (NUM programs it can carry)
  FullNum,  // the NUM full interpreter (arcs, sub-programs, variables, units...)
  World,    // the interpreter of the world's dialects
};

// What a program needs the simple reader cannot carry, and its first line.
struct SimpleReaderLimit {
  std::string word;
  int32_t lineNumber = 0;
};

// The dialect of a run and the interpreter that carries it.
struct RunPlan {
  DialectChoice dialect;
  ProgramInterpreter interpreter = ProgramInterpreter::Simple;
  std::optional<SimpleReaderLimit> limit;  // why a NUM program is not read by the simple reader
};

// The first construct of a NUM program the simple reader does not carry (arcs, incremental
// or inch coordinates, sub-programs and jumps, variables, mirrors); nothing when it carries
// the whole program.
std::optional<SimpleReaderLimit> simpleReaderLimit(std::string_view programText);

// The dialect ("" or "auto": told from the text) and the interpreter of a run; `full` asks for
// a full interpreter even where the simple reader would do.
RunPlan planProgramRun(std::string_view programText, std::string_view chosenDialect, bool full);

// The dialect a session's runs use: the one chosen by the user for this run (tarvelo-sim's
// --dialect), else the situation's; "" lets each program tell its own.
std::string chosenDialect(const Session& session);

// "Program read as RS274NGC (LinuxCNC, Mach3, Grbl): G21 at line 3", in the session's
// language; the text a run says once and the report keeps.
std::string dialectText(const Session& session, const DialectChoice& choice);
std::string dialectReasonText(const Session& session, const DialectChoice& choice);

// The lines of a program text with their numbers from 1 and their offsets in the editor's
// characters.
std::vector<ProgramLineText> programLines(std::string_view text);

// The machine's set-up for a program of a world dialect in this session: work offsets and
// reference positions from the situation, the safe height above the stock, the start tool.
GcodeSetup gcodeSetup(const Session& session, Dialect dialect);

// Runs a whole program of a world dialect against the session's stock and tools, as the
// simple run does: the moves cut, the tool changes are listed and timed, what the program
// does that the run does not carry out is said once. False when a tool change was refused
// or the program could not go on.
bool runWorldProgram(Session& session, std::vector<ProgramLineText> lines, Dialect dialect);

// The extent of the moves of a program file when its dialect is a world one (nothing for a
// NUM program, which the analysis measures); an empty extent when the file cannot be read.
std::optional<std::optional<ProgramExtent>> worldProgramExtent(Session& session,
                                                               const std::filesystem::path& path);

// The chord tolerance of arcs in this session's grid, in mm.
double arcChordTolerance(const Session& session);

}  // namespace tarvelo
