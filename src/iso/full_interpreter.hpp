#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/point3.hpp"
#include "iso/machine_state.hpp"

namespace tarvelo {

struct IsoContext;
class ProgramEditor;

// The in/out arguments of one executed block besides its text.
struct BlockRun {
  // The program editor that a G79 in the main program searches for its target; none in
  // runs without an editor.
  ProgramEditor* editor = nullptr;
  int32_t position = 0;    // character offset of the line in the program
  int32_t lineNumber = 0;  // number of the line in the run
  bool recordPath = true;  // arc points go into PathPoints
  // Out: what the block recorded or did that the run must follow up.
  EventKind eventKind = EventKind::None;
  bool programEnd = false;   // out: M2 or M30
  bool toolRefused = false;  // out: a tool change was refused; the run stops
  // Out: a G79 of the main program selected its target block in the editor; the run goes
  // on from the start of the selection.
  bool jumped = false;
};

// Executes one program line with the full interpreter: reads it, updates the machine state
// and runs what it asks for (tool change, stop, end, assignment, origin, mirror, G77/G79,
// linear move, arc). `line` is replaced by its cleaned text. Returns the colour the editor
// gives the line: black for every block.
uint32_t Executer_Bloc(IsoContext& iso, std::string& line, BlockRun& run);

// Reads the words of a normalised block into iso.state.blockState, `values` and the word
// fields of iso.state.machine; assignments are made here. `incremental` is the distance
// flag the block reads and leaves (the machine's, or the analysis's own).
uint32_t Analyser_Bloc(IsoContext& iso, std::string_view block, BlockValues& values,
                       bool& incremental);

void Init_Bloc(BlockState& state);

// Applies every G word of the text to iso.state.blockState.
void Lire_Codes_G(IsoContext& iso, std::string_view text, bool& incremental);

// Sets the units factor from the units text ("IN": 25.4, anything else: "MM", 1).
void Appliquer_Unite(IsoContext& iso);

// "T3 - (name)": a tool change as the lists and the tree show it.
std::string toolChangeText(int32_t T, std::string_view name);

// A block text as events and tool changes keep it: cut to kMaxEventText bytes (on a
// character boundary) with "..." after the cut.
std::string eventText(std::string_view text);

// Appends one event with the machine position, the part placement and the program origin
// of this moment.
void Ajouter_Evenement(IsoContext& iso, EventKind kind, std::string_view message,
                       const Point3& target, std::string_view blockText, bool inSubProgram,
                       int32_t repeat, std::string_view callingBlock);

}  // namespace tarvelo
