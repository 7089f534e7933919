#pragma once

namespace tarvelo {

struct Session;

// What the paint sequence draws over the stock when the path display is on, in program
// coordinates (the scene has already been translated by minus the stock origin).

// The recorded tool path, each segment in its entry's colour.
void drawPath(const Session& session);
// The swept envelope of the last straight move, in mesh calculation mode.
void drawMeshEnvelope(const Session& session);
// The mounted tool and its holder at the current point; the scene has already been raised by
// the tool's LG_Prog.
void drawToolAndHolder(const Session& session);

}  // namespace tarvelo
