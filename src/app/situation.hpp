#pragma once

#include <filesystem>

namespace tarvelo {

struct Session;

// Loads a situation file (configuration and tool library) and makes it current. A missing
// file changes nothing but the status panel.
void Charger_Situation(Session& session, const std::filesystem::path& path);

// Reads the configuration and the tool library into memory; sets SituationChargee.
void Init_Situation(Session& session, const std::filesystem::path& path);

}  // namespace tarvelo
