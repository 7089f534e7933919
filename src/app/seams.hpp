#pragma once

// Entry points of subsystems that later work fills in. Until then each one has a stand-in
// in seams.cpp that says plainly what it does not do yet.

#include <filesystem>
#include <string_view>

namespace tarvelo {

struct Session;

// Rebuilds the Z-map from session.stock and IncrementCourant.
void ReinitStock(Session& session);

// Reads the configuration and the tool library of a situation file into the session.
// False when the file could not be read.
bool readSituationFile(Session& session, const std::filesystem::path& path);

// Builds the holder sections of the mounted tool for the collision test.
void buildHolderSections(Session& session);

}  // namespace tarvelo
