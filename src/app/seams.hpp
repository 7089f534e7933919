#pragma once

// Entry points of subsystems that later work fills in. Until then each one has a stand-in
// in seams.cpp that says plainly what it does not do yet.

namespace tarvelo {

struct Session;

// Rebuilds the Z-map from session.stock and IncrementCourant.
void ReinitStock(Session& session);

// Builds the holder sections of the mounted tool for the collision test.
void buildHolderSections(Session& session);

}  // namespace tarvelo
