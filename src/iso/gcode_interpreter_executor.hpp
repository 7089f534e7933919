#pragma once

#include <memory>

#include "base/text_table.hpp"
#include "iso/gcode_block.hpp"
#include "iso/gcode_interpreter.hpp"

namespace tarvelo {

// The modal machine behind runGcodeProgram: it takes the reader's blocks one by one, keeps
// the modal state, offsets and cycles, and drives the sink.
class GcodeExecutor {
 public:
  GcodeExecutor(const GcodeSetup& setup, MoveSink& sink, const TextTable& texts);
  ~GcodeExecutor();
  GcodeExecutor(const GcodeExecutor&) = delete;
  GcodeExecutor& operator=(const GcodeExecutor&) = delete;

  // Carries out one block; false when the run ends with it (M2/M30, a stop, a failure).
  bool execute(const ParsedBlock& block);
  // Says that the run stops when it would go beyond `budget` blocks.
  void stopForBudget(int64_t budget);
  // Hands on what cutter radius compensation still holds; the result of the run.
  GcodeRunResult finish(bool endOfText);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarvelo
