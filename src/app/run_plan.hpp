#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "iso/dialect.hpp"
#include "iso/program_moves.hpp"

namespace tarvelo {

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

// The lines of a program text with their numbers from 1 and their offsets in the editor's
// characters.
std::vector<ProgramLineText> programLines(std::string_view text);

}  // namespace tarvelo
