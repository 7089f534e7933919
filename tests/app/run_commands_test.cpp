/*
 * Checks two run commands. continueWaitingSubProgram takes a command only while a G77 range waits
 * (DansSousProgramme) and sets ContinuerDemande to the same answer. resetForRunFromStart empties
 * the event and tool-change lists, sets all six axis factors back to 1, and clears the colour and
 * underline the editor text carried from the last run.
 */
#include "app/run_commands.hpp"

#include <gtest/gtest.h>

#include "app/session.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo {
namespace {

// Only the two "next line" keys go on with a waiting G77 range, and only while one waits.
TEST(RunCommands, TheNextLineKeysGoOnWithAWaitingSubProgramOnly) {
  const struct {
    const char* command;
    bool waiting;
    bool taken;
  } cases[] = {
      {"ExecuteSuivant", true, true},
      {"Simulation_richtext_suivante", true, true},
      {"Simulation_richtext", true, false},
      {"ExecuteSuivant", false, false},
  };
  for (const auto& c : cases) {
    // A fresh state for each case, so a ContinuerDemande set by one case cannot make the next one
    // pass.
    InterpreterState interp;
    interp.subPrograms.DansSousProgramme = c.waiting;
    EXPECT_EQ(continueWaitingSubProgram(interp, c.command), c.taken) << c.command;
    EXPECT_EQ(interp.subPrograms.ContinuerDemande, c.taken) << c.command;
  }
}

TEST(RunCommands, ARunFromTheStartForgetsWhatTheLastOneLeft) {
  RecordingUi ui;
  Session session(ui);
  MemoryEditor editor("G0 X1\nG1 Y2\n");
  editor.setSelection(0, 4);
  editor.setSelectionColor(0x0000FF);
  editor.setSelectionUnderline(true);
  session.interp.EventList.resize(2);
  session.interp.ToolChangeList.resize(1);
  // Mirrored axes left by a former run must not flip the next one.
  session.interp.machine.AxisFactors = {-1, 1, -1, 1, 1, 1};
  resetForRunFromStart(session, editor);
  EXPECT_TRUE(session.interp.EventList.empty());
  EXPECT_TRUE(session.interp.ToolChangeList.empty());
  EXPECT_EQ(session.interp.machine.AxisFactors, (std::array<double, 6>{1, 1, 1, 1, 1, 1}));
  // Every character is checked, not only the selected span 0–4, so formatting left anywhere would
  // fail.
  for (int32_t i = 0; i < editor.length(); ++i) {
    EXPECT_EQ(editor.formatAt(i).colour, 0u) << i;
    EXPECT_FALSE(editor.formatAt(i).underline) << i;
  }
}

}  // namespace
}  // namespace tarvelo
