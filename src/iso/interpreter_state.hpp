#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "iso/block_reader.hpp"
#include "iso/evaluator.hpp"
#include "iso/machine_state.hpp"
#include "iso/simple_interpreter.hpp"

namespace tarvelo {

// What the interpreters keep between lines and runs: the simple reader's state, the full
// interpreter's machine and block state, the variables, G77/G79 state, and what the
// simulation tree shows of a stepped run.
struct InterpreterState {
  EtatSimple etatSimple;
  IsoVariables variables;
  MachineState machine;
  BlockState blockState;
  Vars evaluatorVariables;
  SubProgramState subPrograms;
  std::vector<EventRecord> EventList;
  std::vector<ToolChangeEntry> ToolChangeList;
  ProgramExtent programExtent;
  double machiningTime = 0;
  // Caption text that follows the units of the full interpreter ("Halvicor (mm)").
  std::string unitsCaption;
  // Told of every line the full interpreter executes (G77 blocks included).
  std::function<void(std::string_view line, int32_t position)> onBlock;
};

}  // namespace tarvelo
