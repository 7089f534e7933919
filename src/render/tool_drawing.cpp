#include "render/tool_drawing.hpp"

namespace tarvelo {

void drawPath(const Session& /*session*/) {}
void drawMeshEnvelope(const Session& /*session*/) {}
void drawToolAndHolder(const Session& /*session*/) {}

}  // namespace tarvelo
