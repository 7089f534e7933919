#pragma once

#include <cstdint>

#include "base/point3.hpp"
#include "iso/machine_state.hpp"

namespace tarvelo {

struct Session;

// Collision outcome of an arc: what its chords reported.
namespace arc_result {
inline constexpr int16_t kNone = 0;
inline constexpr int16_t kTool = 1;    // the tool collided in a chord
inline constexpr int16_t kHolder = 2;  // the holder collided in a chord (the run stops)
}  // namespace arc_result

// Centre, plane normal and radius of the arc from S to E of direction 2 (clockwise) or 3
// (counter-clockwise) in plane 17, 18 or 19 (anything else is 17). C holds the block's
// I J K on input (absolute centre); R the last radius. With R > 0 and no I J K the radius
// form is used, otherwise the centre form, which leaves its radius in R. `mid` receives the
// means of the rotary axes of S and E. False when the radius is shorter than half the
// chord: no arc joins S and E.
bool Centre_Arc(int direction, const Axes6& S, const Axes6& E, Point3& C, Point3& N, double& R,
                int plane, Axes6& mid);
bool Centre_Par_Rayon(int direction, const Point3& S, const Point3& E, double R, Point3& C,
                      Point3& N, int plane);
void Centre_Par_IJK(int direction, const Point3& S, const Point3& E, Point3& C, Point3& N,
                    double& R, int plane);

// Degrees per chord for a chordal tolerance t (0.1 when the tolerance is 0).
double Pas_Angulaire(double R, double t);
// Angle of (x, y) on a circle of radius R, in [0, 360).
double Angle_Fin(double x, double y, double R);
// (R cos, R sin, 0) of an angle in degrees.
Point3 Point_Cercle(double angleDegrees, double R);

// Walks the arc from S (the machine position `position`) to E counter-clockwise about N in
// chords of Pas_Angulaire; each chord is a straight move with the block's line position.
// The axis along N moves in proportion (helix). Leaves `position` at E and returns an
// arc_result. A geometry fault (zero radius, an end the radius cannot reach) is shown in
// an error box; `position` then keeps the last chord end reached.
int16_t Execute_Deplacement_Circulaire(Session& session, Axes6& position, bool recordPath,
                                       const Axes6& E, const Axes6& mid, const Axes6& S,
                                       const Point3& C, const Point3& N, double R, int direction,
                                       int32_t linePosition, int32_t lineNumber);

}  // namespace tarvelo
