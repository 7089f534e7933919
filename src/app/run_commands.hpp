#pragma once

#include <string_view>

namespace tarvelo {

class ProgramEditor;
struct InterpreterState;
struct PartModel;
struct RunState;
struct Session;
struct SetupState;
class Tree;

// The operator asks the run to end (Esc, the window closing): it stops at its next line.
void requestStop(RunState& run);

// The keys of the next line ("ExecuteSuivant", "Simulation_richtext_suivante") go on with a
// G77 range waiting in step mode. True when one was waiting: the key does nothing else.
bool continueWaitingSubProgram(InterpreterState& interp, std::string_view command);

// "Simulation depuis le début" before its run: the display reset, events and tool changes
// emptied, the tree rebuilt, the variables at 0 and the axis factors at 1, the whole program
// text black without underline.
void resetForRunFromStart(Session& session, ProgramEditor& editor);

// After a run from the file: the program's file node, its tools and its events open, since
// what the run met is what the operator looks for next.
void openRunFileNodes(Tree& tree, const RunState& run);

// "Affichage Zone Programme": the tree rebuilt with the programmed extent's nodes open.
void showProgramZone(Tree& tree, RunState& run, const SetupState& setup, const PartModel& part,
                     const InterpreterState& interp);

}  // namespace tarvelo
