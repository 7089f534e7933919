#include "stock/mesh_mode.hpp"

namespace tarvelo {

void removeWithMeshEnvelope(Session& /*session*/, const Point3& /*S*/, const Point3& /*E*/) {}

}  // namespace tarvelo
