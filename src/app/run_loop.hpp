#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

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

// The lines of a program file run with the simple interpreter inside the current run (a
// G77 H sub-program): what they cut, count and record adds to the run's. False when the file
// cannot be read or a tool change is refused.
bool runProgramFileLines(Session& session, const std::filesystem::path& path);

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
