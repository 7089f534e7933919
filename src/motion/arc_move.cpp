#include "motion/arc_move.hpp"

#include <cmath>
#include <string>

#include "motion/geometry.hpp"

namespace tarvelo {

namespace {

// Which coordinate the plane's normal runs along: 2 (Z) for G17, 1 (Y) for G18, 0 (X) for G19.
int normalAxis(int plane) {
  return plane == 18 ? 1 : plane == 19 ? 0 : 2;
}

// The point brought into the plane of S (its coordinate along the normal replaced).
Point3 atLevelOf(Point3 p, const Point3& S, int plane) {
  switch (normalAxis(plane)) {
    case 0:
      p.x = S.x;
      break;
    case 1:
      p.y = S.y;
      break;
    default:
      p.z = S.z;
      break;
  }
  return p;
}

Point3 planeNormal(int direction, int plane) {
  const double d = direction == 2 ? -1 : 1;
  switch (normalAxis(plane)) {
    case 0:
      return {d, 0, 0};
    case 1:
      return {0, d, 0};
    default:
      return {0, 0, d};
  }
}

// Rounding may put the end a hair outside the circle its own radius was measured on.
double cosineOf(double x, double R) {
  const double c = x / R;
  if (c > 1 && c < 1 + 1e-9) return 1;
  if (c < -1 && c > -1 - 1e-9) return -1;
  return c;
}

}  // namespace

void Centre_Par_IJK(int direction, const Point3& S, const Point3& E, Point3& C, Point3& N,
                    double& R, int plane) {
  N = planeNormal(direction, plane);
  C = atLevelOf(C, S, plane);
  // Measured in the plane, so that a helix keeps the radius of its circle.
  R = Distance_Points(atLevelOf(E, S, plane), C);
}

bool Centre_Par_Rayon(int direction, const Point3& S, const Point3& E, double R, Point3& C,
                      Point3& N, int plane) {
  N = planeNormal(direction, plane);
  const Point3 end = atLevelOf(E, S, plane);
  const Point3 chord = end - S;
  const double c = Vec_Longueur(chord);
  const double h2 = R * R - (c / 2) * (c / 2);
  if (h2 < 0) return false;
  const Point3 side = Vec_Normer(Vec_Produit_Vectoriel(Vec_Normer(chord), N));
  // The centre on this side gives the arc of less than a half circle in both directions.
  C = Vec_Milieu(S, end) + side * -std::sqrt(h2);
  return true;
}

bool Centre_Arc(int direction, const Axes6& S, const Axes6& E, Point3& C, Point3& N, double& R,
                int plane, Axes6& mid) {
  if (plane != 18 && plane != 19) plane = 17;
  if (R > 0 && Vec_Longueur(C) == 0) {
    if (!Centre_Par_Rayon(direction, S.xyz(), E.xyz(), R, C, N, plane)) return false;
  } else {
    Centre_Par_IJK(direction, S.xyz(), E.xyz(), C, N, R, plane);
  }
  mid = {(S.x + E.x) / 2, (S.y + E.y) / 2, (S.z + E.z) / 2,
         (S.a + E.a) / 2, (S.b + E.b) / 2, (S.c + E.c) / 2};
  return true;
}

double Pas_Angulaire(double R, double t) {
  const double step = Arrondi(2 * ArcCos(1 - t / R) * RadToDeg, 0);
  return step == 0 ? 0.1 : step;
}

double Angle_Fin(double x, double y, double R) {
  const double a = ArcCos(cosineOf(x, R)) * RadToDeg;
  if (y >= 0) return a;
  const double b = 360 - a;
  return b >= 360 ? 0 : b;
}

Point3 Point_Cercle(double angleDegrees, double R) {
  const double a = angleDegrees * DegToRad;
  return {R * std::cos(a), R * std::sin(a), 0};
}

bool Execute_Deplacement_Circulaire(Axes6& position, const Axes6& E, const Axes6& mid,
                                    const Axes6& S, const Point3& C, const Point3& N, double R,
                                    const ArcChord& chord, std::string& error) {
  auto chordTo = [&](const Axes6& next) {
    chord(position, next);
    position = next;
  };

  try {
    const Point3 start = S.xyz();
    const Point3 xAxis = Vec_Normer(start - C);
    const Point3 yAxis = Normale_Trois_Points(C + N, C, start);
    const Matrice3 frame = Matrice_Lignes(xAxis, yAxis, N);
    const Matrice3 inverse = Matrice_Inverse(frame);
    const Point3 endLocal = Matrice_Vers_Local(inverse, Matrice_Appliquer(inverse, C), E.xyz());
    const double step = Pas_Angulaire(R, 0);
    // Start and end at the same place in the plane make a full turn (of a helix when the
    // normal axis moves).
    const Point3 travel = E.xyz() - start;
    const Point3 inPlane = travel - N * Vec_Produit_Scalaire(travel, N);
    const double sweep = Vec_Longueur(inPlane) == 0 ? 360 : Angle_Fin(endLocal.x, endLocal.y, R);
    const double rise = endLocal.z;

    Axes6 rotary = S;
    const double share = step / sweep;
    for (double theta = step; theta <= sweep - step; theta += step) {
      rotary.a += (mid.a - S.a) * share;
      rotary.b += (mid.b - S.b) * share;
      rotary.c += (mid.c - S.c) * share;
      const Point3 p =
          Matrice_Vers_Monde(frame, C, Point_Cercle(theta, R)) + N * (rise * theta / sweep);
      chordTo({p.x, p.y, p.z, rotary.a, rotary.b, rotary.c});
    }
    chordTo(E);
  } catch (const GeometryError& e) {
    error = e.what();
    return false;
  }
  return true;
}

}  // namespace tarvelo
