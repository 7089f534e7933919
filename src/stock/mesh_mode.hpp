#pragma once

#include "base/point3.hpp"

namespace tarvelo {

struct Session;

// Mesh-mode removal of one straight move of the mounted tool: the swept envelope of the tool
// from S to E (stock coordinates, the tool's programmed length added) lowers the grid under it.
// No collision is measured in this mode.
//
// STAND-IN: the mesh engine is not wired yet and this removes nothing.
void removeWithMeshEnvelope(Session& session, const Point3& S, const Point3& E);

}  // namespace tarvelo
