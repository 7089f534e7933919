#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvelo {

struct Session;
class ProgramEditor;

// Runs the simple interpreter over the editor's lines from the line holding the selection
// start. `position` receives the start offset of each line. False when stopped by a stop
// request or a refused tool change; true at the end of the text.
bool Simuler_Programme(Session& session, ProgramEditor& editor, int32_t& position,
                       bool oneLineOnly);

// The same over the lines of a file on disk. False when the path is empty, the file cannot
// be read, or a tool change is refused; true otherwise (also when stopped).
bool Simuler_Fichier(Session& session, const std::filesystem::path& path);

// A whole program file as the machine runs it: its dialect (chosen, or told from its text,
// said in the status panel), then the simple reader where it carries the program, else the
// full interpreter of its dialect (said once); a NUM program run by the full interpreter is
// put into the editor, which that interpreter reads. False as Simuler_Fichier, or when the
// full interpreter stopped early.
bool runProgramFile(Session& session, ProgramEditor& editor, const std::filesystem::path& path);
// The same for the text of the editor, from its first line.
bool runProgramText(Session& session, ProgramEditor& editor);

// The lines of a program file run with the simple interpreter inside the current run (a
// G77 H sub-program): what they cut, count and record adds to the run's. False when the file
// cannot be read or a tool change is refused.
bool runProgramFileLines(Session& session, const std::filesystem::path& path);

// A tool change of a run over a whole program: mounts T, lists it in the run's tool changes
// with its time and, when `inTree`, hangs it under the file's node and builds the holder
// sections. False when refused (the status panel says so).
bool runToolChange(Session& session, int32_t T, std::string_view block, int32_t lineNumber,
                   bool inTree);

// The menu and toolbar commands around the runs: refusals, status texts, the file node of
// the tree, the stock display work at the end. False when the command refused to start or
// the run ended on a refused tool change (or, from a file, an unreadable file).
bool runEditorCommand(Session& session, ProgramEditor& editor);
bool runFromCaretCommand(Session& session, ProgramEditor& editor);
bool runFileCommand(Session& session, ProgramEditor& editor);

// The node of the current program file (CleFichier, showing FichierIso) under "FICHIER", at
// the top without the set-up tree, with its groups of tool changes and events.
void addProgramFileNode(Session& session);

// Makes a program file current as opening it does: FichierIso and its tree key CleFichier.
void noteOpenedProgram(Session& session, const std::filesystem::path& path);

}  // namespace tarvelo
