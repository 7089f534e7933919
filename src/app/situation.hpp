#pragma once

#include <filesystem>

namespace tarvelo {

struct Session;

// Loads a situation file (configuration and tool library) and makes it current. A missing
// or unreadable file changes nothing but the status panel.
void Charger_Situation(Session& session, const std::filesystem::path& path);

// The same for a library named or re-read by a program ((TOOL_LIB), (INIT_LIB)): the stock
// set-up and the machined grid are left as they are.
void loadToolLibrary(Session& session, const std::filesystem::path& path);

// Reads the configuration and the tool library into memory: the current tool becomes 0, the
// configuration is read, both tables are re-created with the file's slot count and filled,
// the tree shows the set-up layout, and SituationChargee is set. False, with a status text
// and nothing changed, when the file cannot be read or is not text. With keepStock the stock
// set-up and the grid are left as they are.
bool Init_Situation(Session& session, const std::filesystem::path& path, bool keepStock = false);

// The situation load of the application's start: Charger_Situation, then the working
// increment becomes the stock's. Without a loadable situation the default stock is built.
void loadSituationAtStartUp(Session& session, const std::filesystem::path& path);

}  // namespace tarvelo
