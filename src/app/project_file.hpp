#pragma once

#include <filesystem>

namespace tarvelo {

struct Session;
class ProgramEditor;

// "Sauver Projet": the situation file, the view, the toggles, the grid step, the program
// origin as typed, the part mesh and its colour, the program file and the stock size, in one
// atomic write that keeps the keys of the file it does not write. False, with a status
// text, when the file could not be written.
bool SaveProject(Session& session, const std::filesystem::path& path);

// "Ouvrir Projet": the stock size, the toggles and the grid step, the program origin, then
// the situation (whose stock size wins when it exists), the view, the part mesh, the program
// (into `editor` when given, and as a node under "FICHIER"), and finally the stock is
// re-initialised. A missing part or program file skips its step. False, with a status text
// and nothing changed, when the project file cannot be read.
bool OpenProject(Session& session, const std::filesystem::path& path,
                 ProgramEditor* editor = nullptr);

}  // namespace tarvelo
