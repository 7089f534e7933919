#pragma once

#include <cstdint>

#include <functional>
#include <string>

#include "base/point3.hpp"
#include "motion/geometry.hpp"

namespace tarvelo {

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
// chords of Pas_Angulaire; chord(from, to) cuts each one as a straight move, and `position`
// follows it. The axis along N moves in proportion (helix). Leaves `position` at E. A
// geometry fault (zero radius, an end the radius cannot reach) returns false with its text
// in `error`; `position` then keeps the last chord end reached.
using ArcChord = std::function<void(const Axes6& from, const Axes6& to)>;
bool Execute_Deplacement_Circulaire(Axes6& position, const Axes6& E, const Axes6& mid,
                                    const Axes6& S, const Point3& C, const Point3& N, double R,
                                    const ArcChord& chord, std::string& error);

}  // namespace tarvelo
