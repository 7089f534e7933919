#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/point3.hpp"
#include "iso/machine_state.hpp"

namespace tarvelo {

struct Session;
class ProgramEditor;

// The in/out arguments of one executed block besides its text.
struct BlockRun {
  // The program editor that a G79 in the main program searches for its target; none in
  // runs without an editor.
  ProgramEditor* editor = nullptr;
  int32_t position = 0;    // character offset of the line in the program
  int32_t lineNumber = 0;  // number of the line in the run
  bool recordPath = true;  // arc points go into PathPoints
  // Out: 0 none, 1 arc result 1, 2 tool change, 3 L assignment, 5 program stop,
  // 6 arc result 2, 9 other arc result.
  int16_t eventKind = 0;
  bool programEnd = false;  // out: M2 or M30
  // Out: a G79 of the main program selected its target block in the editor; the run goes
  // on from the start of the selection.
  bool jumped = false;
};

// Event kinds of BlockRun::eventKind.
namespace event_kind {
inline constexpr int16_t kNone = 0;
inline constexpr int16_t kArc1 = 1;
inline constexpr int16_t kToolChange = 2;
inline constexpr int16_t kAssignment = 3;
inline constexpr int16_t kProgramStop = 5;
inline constexpr int16_t kArc2 = 6;
inline constexpr int16_t kArcOther = 9;
}  // namespace event_kind

// Executes one program line with the full interpreter: reads it, updates the machine state
// and runs what it asks for (tool change, stop, end, assignment, origin, mirror, G77/G79,
// linear move, arc). `line` is replaced by its cleaned text. Returns the line's colour.
uint32_t Executer_Bloc(Session& session, std::string& line, BlockRun& run);

// Reads the words of a normalised block into session.blockState, `values` and the word
// fields of session.machine; assignments are made here. `incremental` is the distance
// flag the block reads and leaves (the machine's, or the analysis's own).
uint32_t Analyser_Bloc(Session& session, std::string_view block, BlockValues& values,
                       bool& incremental);

void Init_Bloc(BlockState& state);

// Applies every G word of the text to session.blockState.
void Lire_Codes_G(Session& session, std::string_view text, bool& incremental);

// Sets the units factor from the units text ("IN": 25.4, anything else: "MM", 1).
void Appliquer_Unite(Session& session);

// A block text as events and tool changes keep it: cut to kMaxEventText bytes (on a
// character boundary) with "..." after the cut.
std::string eventText(std::string_view text);

// Appends one event with the machine position, the part placement and the program origin
// of this moment.
void Ajouter_Evenement(Session& session, int16_t kind, std::string_view message,
                       const Point3& target, std::string_view blockText, bool inSubProgram,
                       int32_t repeat, std::string_view callingBlock);

}  // namespace tarvelo
