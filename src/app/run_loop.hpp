#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvelo {

struct Session;
class ProgramEditor;

// A whole program file as the machine runs it: its dialect (chosen, or told from its text,
// said in the status panel), then the simple reader where it carries the program, else the
// full interpreter of its dialect (said once); a NUM program run by the full interpreter is
// put into the editor, which that interpreter reads. False as Simuler_Fichier, or when the
// full interpreter stopped early.
bool runProgramFile(Session& session, ProgramEditor& editor, const std::filesystem::path& path);
// The same for the text of the editor, from its first line.
bool runProgramText(Session& session, ProgramEditor& editor);

// The menu and toolbar commands around the runs: refusals, status texts, the file node of
// the tree, the stock display work at the end. False when the command refused to start or
// the run ended on a refused tool change (or, from a file, an unreadable file).
bool runEditorCommand(Session& session, ProgramEditor& editor);
bool runFromCaretCommand(Session& session, ProgramEditor& editor);
bool runFileCommand(Session& session, ProgramEditor& editor);

}  // namespace tarvelo
