#include "motion/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "base/text.hpp"

namespace tarvelo {

namespace {

const Point3 kZero{};

Point3 rowOf(const Matrice3& m, int row) {
  return {m[3 * row], m[3 * row + 1], m[3 * row + 2]};
}

// Cosines computed from exact inputs can land a rounding step outside −1..1 (collinear
// points); that must not turn into an error.
double clampCosine(double c) {
  return std::clamp(c, -1.0, 1.0);
}

double sign(double x) {
  return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0;
}

}  // namespace

double Vec_Longueur(const Point3& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

double Vec_Produit_Scalaire(const Point3& p, const Point3& q) {
  return p.x * q.x + p.y * q.y + p.z * q.z;
}

Point3 Vec_Produit_Vectoriel(const Point3& p, const Point3& q) {
  return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}

Point3 Vec_Plus(const Point3& p, const Point3& v, double k) {
  return p + v * k;
}

Point3 Vec_Moins(const Point3& p, const Point3& q, double k) {
  return p - q * k;
}

Point3 Vec_Normer(const Point3& v) {
  const double length = Vec_Longueur(v);
  if (length == 0) return kZero;
  return {v.x / length, v.y / length, v.z / length};
}

Point3 Vec_Milieu(const Point3& p, const Point3& q) {
  return (p + q) * 0.5;
}

double Distance_Points(const Point3& p, const Point3& q) {
  return Vec_Longueur(q - p);
}

Point3 Normale_Trois_Points(const Point3& p, const Point3& q, const Point3& r) {
  return Vec_Normer(Vec_Produit_Vectoriel(p - q, r - q));
}

double ArcCos(double x) {
  if (!(x >= -1 && x <= 1)) throw GeometryError("ArcCos: argument outside -1..1");
  if (x == 1) return 0;
  if (x == -1) return Pi;
  return Pi / 2 - std::atan(x / std::sqrt(1 - x * x));
}

double ArcSin(double x) {
  if (!(x >= -1 && x <= 1)) throw GeometryError("ArcSin: argument outside -1..1");
  if (x == 1) return Pi / 2;
  if (x == -1) return -Pi / 2;
  return std::atan(x / std::sqrt(1 - x * x));
}

double Angle_Plan(double a, double b) {
  if (b == 0) return a >= 0 ? 0 : Pi;
  if (a == 0) return b > 0 ? Pi / 2 : -Pi / 2;
  if (a > 0) return std::atan(b / a);
  return (Pi - std::atan(std::fabs(b) / std::fabs(a))) * sign(b);
}

double Angle_Trois_Points(const Point3& p, const Point3& q, const Point3& r) {
  if (p == q || r == q) return 0;
  if (p == r) return 180;
  const double c = Vec_Produit_Scalaire(p - q, q - r) / (Vec_Longueur(r - q) * Vec_Longueur(p - q));
  return ArcCos(clampCosine(c)) * RadToDeg;
}

double Angle_Signe(const Point3& p, const Point3& q, const Point3& axe) {
  if (p == kZero || q == kZero || p == q) return 0;
  const double c = Vec_Produit_Scalaire(p, q) / (Vec_Longueur(p) * Vec_Longueur(q));
  const double angle = ArcCos(clampCosine(c)) * RadToDeg;
  return Vec_Produit_Scalaire(Vec_Produit_Vectoriel(p, q), axe) < 0 ? -angle : angle;
}

double Angle_Elevation(const Point3& p, const Point3& v) {
  if (p == kZero || v == kZero || p == v) return 0;
  return sign(v.z) * Angle_Plan(Vec_Longueur(p), std::fabs(v.z)) * RadToDeg;
}

Matrice3 Matrice_Lignes(const Point3& u, const Point3& v, const Point3& w) {
  return {u.x, u.y, u.z, v.x, v.y, v.z, w.x, w.y, w.z};
}

double Matrice_Determinant(const Matrice3& m) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[3] * (m[1] * m[8] - m[2] * m[7]) +
         m[6] * (m[1] * m[5] - m[2] * m[4]);
}

Matrice3 Matrice_Inverse(const Matrice3& m) {
  const double det = Matrice_Determinant(m);
  if (det == 0 || !std::isfinite(det)) throw GeometryError("Matrice_Inverse: singular matrix");
  const Matrice3 adjugate = {
      m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
      m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
      m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3],
  };
  Matrice3 inverse{};
  for (size_t i = 0; i < inverse.size(); ++i)
    inverse[i] = adjugate[i] / det;
  return inverse;
}

Point3 Matrice_Appliquer(const Matrice3& m, const Point3& v) {
  return rowOf(m, 0) * v.x + rowOf(m, 1) * v.y + rowOf(m, 2) * v.z;
}

Point3 Matrice_Vers_Local(const Matrice3& m, const Point3& o, const Point3& v) {
  return Matrice_Appliquer(m, v) - o;
}

Point3 Matrice_Vers_Monde(const Matrice3& m, const Point3& o, const Point3& v) {
  return Matrice_Appliquer(m, v) + o;
}

Point3 Matrice_Relatif(const Matrice3& m, const Point3& q, const Point3& r) {
  return Matrice_Appliquer(m, r - q);
}

Point3 Matrice4_Point(const Matrice4& a, const Point3& p) {
  return {a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12],
          a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13],
          a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14]};
}

Matrice3 Matrice4_Rotation(const Matrice4& a) {
  return {a[0], a[1], a[2], a[4], a[5], a[6], a[8], a[9], a[10]};
}

double Arrondi(double x, int n) {
  const double scale = std::pow(10.0, n);
  return std::floor(x * scale + 0.5) / scale;
}

std::string Duree_Texte(double seconds) {
  // Whole seconds first, then minutes: splitting the unrounded value can give "2mn 60s".
  const int64_t total = roundToInt32(seconds);
  const int64_t magnitude = total < 0 ? -total : total;
  const int64_t minutes = magnitude / 60;
  const int64_t rest = magnitude % 60;
  std::string text = total < 0 ? "-" : "";
  if (minutes != 0) text += std::to_string(minutes) + "mn ";
  return text + std::to_string(rest) + "s";
}

int64_t Taille_Fichier(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return 0;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

std::string Decouper_Chemin(std::string_view path, int part) {
  if (part < 0 || part > 3) throw GeometryError("Decouper_Chemin: part outside 0..3");
  const bool hasDrive = path.size() >= 2 && path[1] == ':';
  if (part == 0) return hasDrive ? std::string(path.substr(0, 2)) : std::string();
  const std::string_view rest = hasDrive ? path.substr(2) : path;
  const size_t lastSeparator = rest.find_last_of("\\/");
  const std::string_view folder = lastSeparator == std::string_view::npos
                                      ? std::string_view()
                                      : rest.substr(0, lastSeparator + 1);
  if (part == 1) return std::string(folder);
  const std::string_view file = rest.substr(folder.size());
  const size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return part == 2 ? std::string(file) : std::string();
  return std::string(part == 2 ? file.substr(0, dot) : file.substr(dot));
}

}  // namespace tarvelo
