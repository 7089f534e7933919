#include "iso/gcode_interpreter.hpp"

#include <utility>

#include "iso/gcode_block.hpp"
#include "iso/gcode_interpreter_executor.hpp"

namespace tarvelo {

GcodeRunResult runGcodeProgram(std::vector<ProgramLineText> lines, const GcodeSetup& setup,
                               MoveSink& sink, const TextTable& texts) {
  GcodeReader reader(std::move(lines), dialectProfile(setup.dialect), sink, texts);
  GcodeExecutor executor(setup, sink, texts);
  for (;;) {
    std::optional<ParsedBlock> block = reader.next();
    if (!block) return executor.finish(true);
    if (reader.blocksRead() > setup.blockBudget) {
      executor.stopForBudget(setup.blockBudget);
      break;
    }
    if (!executor.execute(*block)) break;
  }
  return executor.finish(false);
}

}  // namespace tarvelo
