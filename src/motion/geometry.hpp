#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/colour.hpp"
#include "base/point3.hpp"

namespace tarvelo {

// A position or a move on the six axes X, Y, Z, A, B, C.
struct Axes6 {
  double x = 0, y = 0, z = 0, a = 0, b = 0, c = 0;

  Point3 xyz() const { return {x, y, z}; }
  friend bool operator==(const Axes6&, const Axes6&) = default;
};

inline constexpr double Pi = 3.14159265358979323846;
inline constexpr double RadToDeg = 180.0 / Pi;
inline constexpr double DegToRad = Pi / 180.0;

// Raised by the few helpers whose argument has no answer; the arc executor reports it.
class GeometryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Rows m0 m1 m2 / m3 m4 m5 / m6 m7 m8; a vector multiplies it on the left (v·M).
using Matrice3 = std::array<double, 9>;
// Column order, as OpenGL returns it: element Ak of the usual numbering is at index k − 1.
using Matrice4 = std::array<double, 16>;

double Vec_Longueur(const Point3& v);
double Vec_Produit_Scalaire(const Point3& p, const Point3& q);
Point3 Vec_Produit_Vectoriel(const Point3& p, const Point3& q);
Point3 Vec_Plus(const Point3& p, const Point3& v, double k);
Point3 Vec_Moins(const Point3& p, const Point3& q, double k);
// The zero vector normalises to itself.
Point3 Vec_Normer(const Point3& v);
Point3 Vec_Milieu(const Point3& p, const Point3& q);
double Distance_Points(const Point3& p, const Point3& q);
Point3 Normale_Trois_Points(const Point3& p, const Point3& q, const Point3& r);

// Radians; GeometryError outside −1..1.
double ArcCos(double x);
double ArcSin(double x);
// Angle of the plane point (a, b) in (−π, π].
double Angle_Plan(double a, double b);
// Degrees: the turn from the direction p→q to the direction q→r (0 when straight on).
double Angle_Trois_Points(const Point3& p, const Point3& q, const Point3& r);
// Degrees from p to q, negative when p × q points against axe.
double Angle_Signe(const Point3& p, const Point3& q, const Point3& axe);
double Angle_Elevation(const Point3& p, const Point3& v);

Matrice3 Matrice_Lignes(const Point3& u, const Point3& v, const Point3& w);
double Matrice_Determinant(const Matrice3& m);
// GeometryError for a singular matrix.
Matrice3 Matrice_Inverse(const Matrice3& m);
Point3 Matrice_Appliquer(const Matrice3& m, const Point3& v);
Point3 Matrice_Vers_Local(const Matrice3& m, const Point3& o, const Point3& v);
Point3 Matrice_Vers_Monde(const Matrice3& m, const Point3& o, const Point3& v);
Point3 Matrice_Relatif(const Matrice3& m, const Point3& q, const Point3& r);
Point3 Matrice4_Point(const Matrice4& a, const Point3& p);
Matrice3 Matrice4_Rotation(const Matrice4& a);

// n decimals, halves upwards (also for negative x).
double Arrondi(double x, int n);
// "2mn 5s", or "59s" under a minute.
std::string Duree_Texte(double seconds);
// Bytes; 0 for a missing file or a folder.
int64_t Taille_Fichier(const std::filesystem::path& path);
// part 0 drive ("C:"), 1 folder with its trailing separator, 2 file name without extension,
// 3 extension with its dot. "\" and "/" both separate. GeometryError for another part.
std::string Decouper_Chemin(std::string_view path, int part);

}  // namespace tarvelo
