#pragma once

#include <functional>
#include <string>

#include "base/point3.hpp"
#include "base/text_table.hpp"
#include "stock/stock_grid.hpp"
#include "tools/tool_profile.hpp"

namespace tarvelo {

// Receives the texts the engine would show in a message box (the contact-angle solver's
// non-convergence). May be empty.
using RemovalMessageSink = std::function<void(const std::string&)>;

// Lowers every node of the grid that the tool's cutting surface passes below while its
// reference point moves in a straight line from s to e (stock coordinates), to the lowest height
// the surface reaches over the node, and stamps it with the grid's current cut colour and line
// position. With collision set the lowered nodes turn red and the result is the collision
// length, the greatest depth of material removed at one node; otherwise the result is 0.
//
// The surface is the tool's whole sweep, its start pose included. A node whose lowest height is
// reached only at the start pose is written only when more than 1E-9 mm of material is removed
// there: that pose was placed by the move that ended at s, and touching it again, or computing
// it again a few bits lower, must not re-stamp it (a vertical retract, for one, changes nothing).
// Hence where the grid knows the tool rests (StockGrid::toolRest: after a vertical move or a
// ball's move) the next move of the same tool from there does not look at the nodes only its
// start pose reaches; and a move whose lowest point stays above the grid's ceiling looks at no
// node at all. Either gives the grid the same bits as looking would.
//
// On x86-64 the nodes are computed several at a time with the widest vector unit the processor
// has, to the same bits on every unit; TARVELO_VECTOR_UNIT=sse2 or avx2 in the environment
// holds it to a narrower one. The messages are worded in the language of `texts`.
double ExactRemove(StockGrid& grid, const Point3& s, const Point3& e, const ToolShape& tool,
                   bool collision, const RemovalMessageSink& onMessage = {},
                   const TextTable& texts = defaultTexts());

// Horizontal distance from p to the segment s-e (z ignored).
double SegmentDistanceXY(const Point3& p, const Point3& s, const Point3& e);

// The parameters tau (0 at s, 1 at e) at which a vertical axis moving from s to e passes at
// horizontal distance radius from p, lowest first; count 0 when it never comes that close.
struct Crossings {
  int count = 0;
  double tau1 = 0;
  double tau2 = 0;
};
Crossings CircleCrossings(const Point3& p, const Point3& s, const Point3& e, double radius);

// The angle phi (radians) on the corner-centre circle of a torus tool, from the move direction,
// at which the tool's silhouette for a move of horizontal length l and rise s (s >= 0) passes
// at horizontal distance rho from the line of the move. Newton's method on phi and
// D = sqrt(s^2 + l^2 cos^2 phi), stopped after 100 steps.
struct ContactAngle {
  double phi = 0;
  bool converged = true;
  int steps = 0;
  double d = 0;    // D at the last step
  double eps = 0;  // squared size of the last step
};
ContactAngle TorusContactAngle(double rf, double rc, double l, double s, double rho);

// The text shown when the solver gives up, for the distance rho it was given.
std::string contactAngleFailureText(const ContactAngle& result, double rho,
                                    const TextTable& texts = defaultTexts());

}  // namespace tarvelo
