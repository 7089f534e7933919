#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tarvelo {

struct Session;
class ProgramEditor;

// The simple interpreter's runs: one NUM line after another, each line's directives carried
// out, its move driven through the session's machine.

// Runs the simple interpreter over the editor's lines from the line holding the selection
// start. `position` receives the start offset of each line. False when stopped by a stop
// request or a refused tool change; true at the end of the text.
bool Simuler_Programme(Session& session, ProgramEditor& editor, int32_t& position,
                       bool oneLineOnly);

// The same over the lines of a file on disk. False when the path is empty, the file cannot
// be read, or a tool change is refused; true otherwise (also when stopped).
bool Simuler_Fichier(Session& session, const std::filesystem::path& path);

// The simple run of a file whose text was read already (nothing when it could not be).
bool simulateProgramFile(Session& session, const std::filesystem::path& path,
                         const std::optional<std::string>& text);
// The lines of a program file run with the simple interpreter inside the current run (a
// G77 H sub-program): what they cut, count and record adds to the run's. False when the file
// cannot be read or a tool change is refused.
bool runProgramFileLines(Session& session, const std::filesystem::path& path);

}  // namespace tarvelo
