#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvelo {

struct RunState;
struct Session;
struct TextTable;
class Tree;
class UiPort;
class ProgramEditor;

// The colour of renumbered lines.
inline constexpr uint32_t kRenumberedColour = 16744576;

// The line without its leading blanks and its leading N word ("N" and the digits after it).
std::string Oter_Numero(std::string_view line);

// Numbers every line N1, N2, ... in place of its own N word (comments and empty lines
// included), colouring the renumbered lines. Each line yields; a stop request leaves the
// lines done so far renumbered and returns false.
bool Renumeroter(RunState& run, UiPort& ui, ProgramEditor& editor);

// Selects the line that holds `position`, with its line break.
void Selectionner_Ligne(ProgramEditor& editor, int32_t position);

// The length of a program file in the editor's characters, as the editor would hold it once
// opened; 0 when it cannot be read.
int64_t programTextLength(const std::filesystem::path& path);

// "RAZ affichage": the colours, underline and bold of the first programTextLength(FichierIso)
// characters are cleared, the simple interpreter and the drawn path are reset and the L
// variables zeroed.
void RAZ_Affichage(Session& session, ProgramEditor& editor);

// New, open and save of a program, the dialogs left to the window. Opening makes the file
// current (FichierIso, CleFichier and its node in the tree); false, with nothing changed,
// when the file cannot be read. Saving writes the text as plain Windows-1252 text and makes
// the path current; false when it cannot be written.
void newProgram(ProgramEditor& editor);
bool openProgram(RunState& run, Tree& tree, const TextTable& texts, ProgramEditor& editor,
                 const std::filesystem::path& path);
bool saveProgram(RunState& run, const ProgramEditor& editor, const std::filesystem::path& path);

}  // namespace tarvelo
