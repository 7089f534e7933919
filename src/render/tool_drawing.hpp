#pragma once

#include "base/point3.hpp"

namespace tarvelo {

struct ViewModel;
struct ToolRecord;
struct HolderRecord;

// What the paint sequence draws over the stock when the path display is on, in program
// coordinates (the scene has already been translated by minus the stock origin). Everything
// is drawn immediately, not from lists, so that it follows a run move by move. Each function
// leaves the matrices and the enabled state as it found them.

// The recorded tool path: one red polyline through entries 1..n (entry 0 is a placeholder);
// nothing with fewer than two entries. Drawn unlit so that it stays red whatever the lights.
void drawPath(const ViewModel& model);

// The swept envelope of the last straight move, in mesh calculation mode only: each triangle
// as a yellow outline. The triangles are kept in stock coordinates, so they are drawn back in
// the stock's frame, on the cut they made.
void drawMeshEnvelope(const ViewModel& model);

// The mounted tool and its holder at the current point; the scene has already been raised by
// the tool's LG_Prog. Nothing when no tool is mounted.
void drawToolAndHolder(const ViewModel& model);

// Colours of the mounted tool and of its holder, RGB in 0..1.
inline constexpr float kToolColour[3] = {0.7f, 0.35f, 0.0f};
inline constexpr float kHolderColour[3] = {0.0f, 0.3f, 0.6f};

// The tool with its reference point at `position` (ball centre for a ball, height of the
// corner-radius centres for a torus, tip otherwise), its axis along +Z. Tool and holder are
// closed solids with their faces outwards, so that they are lit right from any side.
void drawTool(const ToolRecord& tool, const Point3& position);
// The holder as a solid of revolution of its half profile around the vertical axis through
// `position`, the profile's base at `position`; nothing without profile points.
void drawHolder(const HolderRecord& holder, const Point3& position);

}  // namespace tarvelo
