#pragma once

#include <cstdint>

namespace tarvelo {

struct Session;
class ProgramEditor;

// Executes the line under the caret with the full interpreter, colours it, hangs its event
// in the tree and moves the caret to the next line. Refused (with a status text) while no
// situation is loaded. Always true.
bool Simuler_Ligne_Suivante(Session& session, ProgramEditor& editor);

// Runs the full interpreter from the line that holds the selection start to the end of
// the text, or to M2/M30. With the caret at the end of the program file the colours are
// cleared and the run starts again from the first line. A bulleted line stops the run when
// breakpoints are armed; they arm themselves after the first line. `position` receives the
// start offset of each line. False when the run stopped early (breakpoint, stop request,
// an event with stop-on-error on).
bool Continuer_Programme(Session& session, ProgramEditor& editor, bool breakpointsArmed,
                         int32_t& position);

// The toolbar's continue command: refusals, then the run from the line after the caret,
// then the simulation tree. False when refused or stopped early.
bool continueCommand(Session& session, ProgramEditor& editor);

// A whole program with the full interpreter, as a user analyses it ("Brut") and runs it
// from the first line: the analysis of FichierIso (so that G77 and G79 find their blocks),
// the continue run from the top, the simulation tree. False when the file cannot be read
// or the run stopped early.
bool runFullProgram(Session& session, ProgramEditor& editor);

}  // namespace tarvelo
