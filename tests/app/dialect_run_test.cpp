#include "app/dialect_run.hpp"

#include <gtest/gtest.h>

namespace tarvelo {
namespace {

// Which interpreter a run gives a program: the simple reader only where it makes every move
// the machine would.
TEST(PlanProgramRun, TheSimpleReaderOnlyWhereItCarriesTheProgram) {
  struct Case {
    const char* program;
    const char* chosen;
    bool full;
    ProgramInterpreter interpreter;
    const char* limit;  // the word that needs the full interpreter, "" for none
    int32_t line;
  };
  const Case cases[] = {
      {"G0 X1 Y2\nG1 Z-1 F100\nM30\n", "", false, ProgramInterpreter::Simple, "", 0},
      {"G0 X1 Y2\nG1 Z-1 F100\nM30\n", "", true, ProgramInterpreter::FullNum, "", 0},
      {"G0 X1\n(G2 in a comment)\nG02 X5 I2 J0\n", "", false, ProgramInterpreter::FullNum, "G2", 3},
      {"G0 X1\nG91 G1 X5\n", "", false, ProgramInterpreter::FullNum, "G91", 2},
      {"L1=5\nG1 XL1\n", "", false, ProgramInterpreter::FullNum, "L", 1},
      {"G0 X1\r\nN20 G77 N10 N15\r\n", "", false, ProgramInterpreter::FullNum, "G77", 2},
      {"G0 X#1\n", "", false, ProgramInterpreter::FullNum, "#", 1},
      {"G21\nG0 X1\n", "", false, ProgramInterpreter::World, "", 0},
      // The user's choice rules over the text.
      {"G21\nG0 X1\n", "num", false, ProgramInterpreter::Simple, "", 0},
      {"G0 X1\n", "siemens", false, ProgramInterpreter::World, "", 0},
      // A G code that only starts like one the simple reader cannot carry.
      {"G0 X1\nG23.5\nG200\n", "", false, ProgramInterpreter::Simple, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const RunPlan plan = planProgramRun(c.program, c.chosen, c.full);
    EXPECT_EQ(plan.interpreter, c.interpreter);
    EXPECT_EQ(plan.limit ? plan.limit->word : "", c.limit);
    EXPECT_EQ(plan.limit ? plan.limit->lineNumber : 0, c.line);
  }
}

// Lines as the editor counts them: numbers from 1, offsets in UTF-16 units, every line end.
TEST(ProgramLines, NumbersAndOffsets) {
  const auto lines = programLines("G0 X1\r\n(é)\nG1\rM30");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].text, "(é)");
  EXPECT_EQ(lines[1].position, 7);
  EXPECT_EQ(lines[2].position, 11);
  EXPECT_EQ(lines[3].number, 4);
  EXPECT_EQ(lines[3].position, 14);
}

}  // namespace
}  // namespace tarvelo
