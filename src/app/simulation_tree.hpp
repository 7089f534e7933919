#pragma once

#include <cstdint>

#include "iso/machine_state.hpp"

namespace tarvelo {

struct Session;

// Tree image of an event kind.
int eventImage(EventKind kind);
// Whether the tree shows the position of an event of this kind.
bool eventShowsPosition(EventKind kind);

// Replaces session.tree with the simulation layout: machine and origins, tool changes,
// events, time and the extent of the program. Leaves CleFichier at "EVENEMENT".
void BuildSimulationTree(Session& session);
// The tree BuildSimulationTree would give, at the cost of what changed when only the event and
// tool-change lists grew since it was built (and the positions and time moved); otherwise
// BuildSimulationTree. A program looping on a jump refreshes the tree at every turn.
void RefreshSimulationTree(Session& session);

// Hangs the newest tool change (kind ToolChange) or the newest event (any other kind but
// None) under the current file key, then refreshes the time text.
void AddLatestEvent(Session& session, EventKind kind);

// The node of the current program file (CleFichier, showing FichierIso) under "FICHIER", at
// the top without the set-up tree, with its groups of tool changes and events.
void addProgramFileNode(Session& session);

// Makes a program file current as opening it does: FichierIso and its tree key CleFichier.
void noteOpenedProgram(Session& session, const std::filesystem::path& path);

}  // namespace tarvelo
