#pragma once

#include <filesystem>

#include "base/text_table.hpp"
#include "config/configuration.hpp"
#include "config/user_settings.hpp"

namespace tarvelo {

// The files the session works with and what they configure: the situation file and its
// folder, the configuration it holds, the per-user settings and the texts of the language.
struct SetupState {
  // Folder where situation files named by programs (TOOL_LIB) live.
  std::filesystem::path applicationFolder;
  std::filesystem::path CheminSituation;
  Configuration config;
  UserSettings user;
  std::filesystem::path settingsFile;
  TextTable texts;
};

}  // namespace tarvelo
