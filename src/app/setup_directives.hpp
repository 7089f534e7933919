#pragma once

#include <cstdint>
#include <string_view>

namespace tarvelo {

struct Session;

// Reads one normalised line into the session's EtatSimple and carries out the set-up
// directives a comment line holds: the stock origin and size, the grid step, a tool
// library named by the program (loaded, or made then loaded, from the application folder),
// a tool definition written into the current library, the library read again. Loading tools
// leaves the stock as it is. Returns the colour the editor shows the line in.
uint32_t Bloc_Simple(Session& session, std::string_view block);

}  // namespace tarvelo
