#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "iso/full_interpreter.hpp"
#include "iso/machine_state.hpp"

namespace tarvelo {

struct Session;

// The full interpreter's calls as the session's runs and commands make them, through the
// session's machine.

uint32_t Executer_Bloc(Session& session, std::string& line, BlockRun& run);
uint32_t Analyser_Bloc(Session& session, std::string_view block, BlockValues& values,
                       bool& incremental);
void Ajouter_Evenement(Session& session, EventKind kind, std::string_view message,
                       const Point3& target, std::string_view blockText, bool inSubProgram,
                       int32_t repeat, std::string_view callingBlock);
// The analysis of a program file (see the interpreter's form), then the simulation tree.
bool Analyser_Fichier(Session& session, const std::filesystem::path& path, bool keepLists);

}  // namespace tarvelo
