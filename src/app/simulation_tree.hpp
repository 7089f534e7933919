#pragma once

#include <cstdint>

#include "iso/machine_state.hpp"

namespace tarvelo {

struct InterpreterState;
struct PartModel;
struct RunState;
struct SetupState;
struct TextTable;
class Tree;

// Tree image of an event kind.
int eventImage(EventKind kind);
// Whether the tree shows the position of an event of this kind.
bool eventShowsPosition(EventKind kind);

// Replaces the tree with the simulation layout: machine and origins, tool changes,
// events, time and the extent of the program. Leaves CleFichier at "EVENEMENT".
void BuildSimulationTree(Tree& tree, RunState& run, const SetupState& setup, const PartModel& part,
                         const InterpreterState& interp);
// The tree BuildSimulationTree would give, at the cost of what changed when only the event and
// tool-change lists grew since it was built (and the positions and time moved); otherwise
// BuildSimulationTree. A program looping on a jump refreshes the tree at every turn.
void RefreshSimulationTree(Tree& tree, RunState& run, const SetupState& setup,
                           const PartModel& part, const InterpreterState& interp);

// Hangs the newest tool change (kind ToolChange) or the newest event (any other kind but
// None) under the current file key, then refreshes the time text.
void AddLatestEvent(Tree& tree, const RunState& run, const InterpreterState& interp,
                    const TextTable& texts, EventKind kind);

// The node of the current program file (CleFichier, showing FichierIso) under "FICHIER", at
// the top without the set-up tree, with its groups of tool changes and events.
void addProgramFileNode(Tree& tree, const RunState& run, const TextTable& texts);

// Makes a program file current as opening it does: FichierIso and its tree key CleFichier.
void noteOpenedProgram(RunState& run, const Tree& tree, const std::filesystem::path& path);

}  // namespace tarvelo
