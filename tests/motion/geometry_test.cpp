/*
 * Checks the motion module's free helpers (vector, angle, matrix, rounding, colour, text and
 * file-size functions) against hand-worked values with GoogleTest. Most tests build a table of
 * cases and loop over it under SCOPED_TRACE, so a failure names the case that broke. Point
 * comparisons go through expectNear with the shared tolerance unless a test passes a looser one.
 * The cases reach zero vectors, coincident or collinear points, arguments past ±1, NaN, infinity,
 * singular matrices and values lying exactly on a rounding half. The file-size test writes into a
 * temporary folder named after the run's random seed and removes that folder at the end.
 */
#include "motion/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace tarvelo {
namespace {

// Absolute tolerance for results a few rounding steps from exact; chains such as inverting and
// then applying a matrix use 1e-9 instead.
constexpr double kTol = 1e-12;

// Checks each coordinate on its own, so a failure names the coordinate that differs.
void expectNear(const Point3& actual, const Point3& expected, double tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

TEST(Vectors, ProductsAndCombinations) {
  const Point3 p{1, 2, 3};
  const Point3 q{-4, 5, 0.5};
  // 3² + 4² + 12² = 169, whose square root is 13.
  EXPECT_DOUBLE_EQ(Vec_Longueur({3, 4, 12}), 13);
  EXPECT_DOUBLE_EQ(Vec_Produit_Scalaire(p, q), -4 + 10 + 1.5);
  EXPECT_EQ(Vec_Produit_Vectoriel({1, 0, 0}, {0, 1, 0}), (Point3{0, 0, 1}));
  // Componentwise (y1·z2 − z1·y2, z1·x2 − x1·z2, x1·y2 − y1·x2), which here gives (−14, −12.5,
  // 13).
  EXPECT_EQ(Vec_Produit_Vectoriel(p, q),
            (Point3{2 * 0.5 - 3 * 5, 3 * -4 - 1 * 0.5, 1 * 5 - 2 * -4}));
  // The third argument scales the second vector: (1, 2, 3) + 2·(−4, 5, 0.5) = (−7, 12, 4), and the
  // subtraction gives (9, −8, 2).
  EXPECT_EQ(Vec_Plus(p, q, 2), (Point3{-7, 12, 4}));
  EXPECT_EQ(Vec_Moins(p, q, 2), (Point3{9, -8, 2}));
  EXPECT_EQ(Vec_Milieu(p, q), (Point3{-1.5, 3.5, 1.75}));
  EXPECT_DOUBLE_EQ(Distance_Points({1, 1, 1}, {4, 5, 1}), 5);
}

TEST(Vectors, NormalisingTheZeroVectorGivesZero) {
  // (0, 3, 4) has length 5, so each component is divided by 5.
  expectNear(Vec_Normer({0, 3, 4}), {0, 0.6, 0.8});
  EXPECT_EQ(Vec_Normer({0, 0, 0}), (Point3{0, 0, 0}));
  // Three collinear points have no plane: no NaN must leak out.
  EXPECT_EQ(Normale_Trois_Points({0, 0, 0}, {1, 1, 1}, {2, 2, 2}), (Point3{0, 0, 0}));
  // The normal follows the order of the points.
  expectNear(Normale_Trois_Points({1, 0, 0}, {0, 0, 0}, {0, 1, 0}), {0, 0, 1});
  // Swapping the outer points reverses the cross product, so the normal flips to −Z.
  expectNear(Normale_Trois_Points({0, 1, 0}, {0, 0, 0}, {1, 0, 0}), {0, 0, -1});
}

TEST(Angles, ArcCosAndArcSinWithinTheirDomain) {
  struct Case {
    // Expected arc cosine and arc sine in radians for each input x.
    double x, acos, asin;
  } cases[] = {
      {1, 0, Pi / 2},        {-1, Pi, -Pi / 2},           {0, Pi / 2, 0},
      {0.5, Pi / 3, Pi / 6}, {-0.5, 2 * Pi / 3, -Pi / 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_NEAR(ArcCos(c.x), c.acos, kTol);
    EXPECT_NEAR(ArcSin(c.x), c.asin, kTol);
  }
}

// Inputs 1e-7 beyond ±1, NaN and infinity must all throw GeometryError from both functions.
TEST(Angles, ArcCosAndArcSinOutsideTheirDomainRaise) {
  for (double x : {1.0000001, -1.0000001, 2.0, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(x);
    EXPECT_THROW(ArcCos(x), GeometryError);
    EXPECT_THROW(ArcSin(x), GeometryError);
  }
}

// Each expected angle equals atan2(b, a). (0, 0) gives 0, and (−2, 1e-300) still gives π because b
// is positive.
TEST(Angles, PlaneAngleByQuadrantAndAxis) {
  struct Case {
    double a, b, angle;
  } cases[] = {
      {1, 0, 0},        {0, 0, 0},           {-1, 0, Pi},
      {0, 2, Pi / 2},   {0, -2, -Pi / 2},    {1, 1, Pi / 4},
      {1, -1, -Pi / 4}, {-1, 1, 3 * Pi / 4}, {-1, -1, -3 * Pi / 4},
      {-2, 1e-300, Pi},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
    EXPECT_NEAR(Angle_Plan(c.a, c.b), c.angle, kTol);
  }
}

TEST(Angles, ThreePointsGiveTheTurnAtTheMiddlePoint) {
  // The expected value is in degrees: the turn at q between the direction p→q and the direction
  // q→r. A zero-length segment counts as no turn.
  struct Case {
    Point3 p, q, r;
    double degrees;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 0},    // p = q
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, 0},    // r = q
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 180},  // going back
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 0},    // straight on
      {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 90},   // square corner
      {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, 45},   // gentle turn
      // Collinear points whose cosine rounds to 1 + 2⁻⁵²: straight on, not an error.
      {{0, 0, 0},
       {0.1 * 1.5, 0.3 * 1.5, 0.7 * 1.5},
       {0.3 * 1.5 * 1.7, 0.9 * 1.5 * 1.7, 2.1 * 1.5 * 1.7},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    // A looser tolerance, because degrees are about 57 times larger than radians.
    EXPECT_NEAR(Angle_Trois_Points(c.p, c.q, c.r), c.degrees, 1e-9);
  }
}

TEST(Angles, SignedAngleFollowsTheAxis) {
  const Point3 up{0, 0, 1};
  // The sign follows the right-hand rule about the third vector: X to Y about +Z is +90, and
  // reversing the axis flips the sign.
  EXPECT_NEAR(Angle_Signe({1, 0, 0}, {0, 1, 0}, up), 90, kTol);
  EXPECT_NEAR(Angle_Signe({0, 1, 0}, {1, 0, 0}, up), -90, kTol);
  EXPECT_NEAR(Angle_Signe({0, 1, 0}, {1, 0, 0}, {0, 0, -1}), 90, kTol);
  EXPECT_NEAR(Angle_Signe({1, 0, 0}, {-1, 0, 0}, up), 180, kTol);
  // A zero vector on either side, or two identical vectors, gives exactly 0.
  EXPECT_EQ(Angle_Signe({0, 0, 0}, {1, 0, 0}, up), 0);
  EXPECT_EQ(Angle_Signe({1, 0, 0}, {0, 0, 0}, up), 0);
  EXPECT_EQ(Angle_Signe({1, 2, 3}, {1, 2, 3}, up), 0);
  // Parallel vectors whose cosine rounds to 1 + 2⁻⁵²: 0, not an error.
  const double k = 107 * 0.1;
  // The second vector is the first scaled by 107·0.1, so the two vectors are parallel in exact
  // arithmetic.
  EXPECT_EQ(Angle_Signe({0.1, 0.2, 0.3}, {0.1 * k, 0.2 * k, 0.3 * k}, up), 0);
}

TEST(Angles, ElevationIsSignedByTheVerticalComponent) {
  // The sign comes from the z component of the second vector. A zero vector on either side, or two
  // equal vectors, gives exactly 0.
  EXPECT_NEAR(Angle_Elevation({1, 0, 0}, {1, 0, 1}), 45, kTol);
  EXPECT_NEAR(Angle_Elevation({1, 0, 0}, {1, 0, -1}), -45, kTol);
  EXPECT_EQ(Angle_Elevation({1, 0, 0}, {5, 0, 0}), 0);
  EXPECT_EQ(Angle_Elevation({0, 0, 0}, {1, 0, 1}), 0);
  EXPECT_EQ(Angle_Elevation({1, 0, 1}, {0, 0, 0}), 0);
  EXPECT_EQ(Angle_Elevation({1, 0, 1}, {1, 0, 1}), 0);
}

TEST(Angles, ConstantsConvertBothWays) {
  EXPECT_DOUBLE_EQ(180 * DegToRad, Pi);
  EXPECT_DOUBLE_EQ(Pi * RadToDeg, 180);
  EXPECT_DOUBLE_EQ(Pi, std::acos(-1.0));
}

TEST(Matrices, RowsDeterminantAndProduct) {
  // Matrice_Lignes stores the three rows one after another, nine values in row-major order.
  const Matrice3 m = Matrice_Lignes({1, 2, 3}, {0, 1, 4}, {5, 6, 0});
  EXPECT_EQ(m, (Matrice3{1, 2, 3, 0, 1, 4, 5, 6, 0}));
  // Cofactor expansion: 1·(0 − 24) − 2·(0 − 20) + 3·(0 − 5) = 1.
  EXPECT_DOUBLE_EQ(Matrice_Determinant(m), 1);
  // v·M combines the rows.
  EXPECT_EQ(Matrice_Appliquer(m, {1, 0, 0}), (Point3{1, 2, 3}));
  EXPECT_EQ(Matrice_Appliquer(m, {0, 0, 2}), (Point3{10, 12, 0}));
  // (1, 1, 1)·M is the sum of the three rows: (6, 9, 7).
  EXPECT_EQ(Matrice_Appliquer(m, {1, 1, 1}), (Point3{6, 9, 7}));
  const Point3 o{10, 20, 30};
  // The expected values equal (1, 1, 1)·M minus o, (6, 9, 7) − (10, 20, 30), and plus o for the
  // world direction.
  EXPECT_EQ(Matrice_Vers_Local(m, o, {1, 1, 1}), (Point3{-4, -11, -23}));
  EXPECT_EQ(Matrice_Vers_Monde(m, o, {1, 1, 1}), (Point3{16, 29, 37}));
  EXPECT_EQ(Matrice_Relatif(m, {1, 1, 1}, {2, 2, 2}), (Point3{6, 9, 7}));
}

TEST(Matrices, InverseRoundTrips) {
  // A general matrix, a diagonal one with a negative entry, an orthonormal rotation frame, and one
  // with entries spread from 1e-3 to 1e3.
  const Matrice3 cases[] = {
      Matrice_Lignes({1, 2, 3}, {0, 1, 4}, {5, 6, 0}),
      Matrice_Lignes({2, 0, 0}, {0, 0.5, 0}, {0, 0, -4}),
      // An arc frame: radial, tangent, normal.
      Matrice_Lignes({std::cos(0.3), std::sin(0.3), 0}, {-std::sin(0.3), std::cos(0.3), 0},
                     {0, 0, 1}),
      Matrice_Lignes({1e-3, 7, -2}, {3, 1e3, 0.25}, {-8, 0.5, 11}),
  };
  const Point3 samples[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3.5, -2, 7.25}};
  for (const auto& m : cases) {
    const Matrice3 inverse = Matrice_Inverse(m);
    // The determinants of a matrix and its inverse must multiply to 1.
    EXPECT_NEAR(Matrice_Determinant(m) * Matrice_Determinant(inverse), 1, 1e-9);
    for (const auto& v : samples) {
      expectNear(Matrice_Appliquer(inverse, Matrice_Appliquer(m, v)), v, 1e-9);
      expectNear(Matrice_Appliquer(m, Matrice_Appliquer(inverse, v)), v, 1e-9);
      const Point3 o{1, -2, 3};
      // Adding o before the world conversion and subtracting it afterwards cancels the origin
      // shift that the two conversions apply, so the round trip must return v.
      expectNear(Matrice_Vers_Monde(inverse, o, Matrice_Vers_Local(m, o, v) + o) - o, v, 1e-9);
    }
  }
}

TEST(Matrices, SingularMatrixRaises) {
  // The zero matrix, a matrix whose second row is twice its first, and a matrix with a NaN entry
  // all count as singular.
  EXPECT_THROW(Matrice_Inverse(Matrice3{}), GeometryError);
  EXPECT_THROW(Matrice_Inverse(Matrice_Lignes({1, 2, 3}, {2, 4, 6}, {0, 1, 0})), GeometryError);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(Matrice_Inverse(Matrice_Lignes({nan, 0, 0}, {0, 1, 0}, {0, 0, 1})), GeometryError);
}

TEST(Matrices, OpenGlMatrixInColumnOrder) {
  // Rotation of 90° about Z then translation (5, 6, 7), as glGetDoublev lays it out.
  const Matrice4 a = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  // Rotating (1, 0, 0) by 90° about Z gives (0, 1, 0); adding (5, 6, 7) gives (5, 7, 7). Likewise
  // (0, 2, 3) becomes (−2, 0, 3) + (5, 6, 7).
  EXPECT_EQ(Matrice4_Point(a, {1, 0, 0}), (Point3{5, 7, 7}));
  EXPECT_EQ(Matrice4_Point(a, {0, 2, 3}), (Point3{3, 6, 10}));
  // The result keeps entries 0–2, 4–6 and 8–10 of a and drops the translation and the fourth row.
  EXPECT_EQ(Matrice4_Rotation(a), (Matrice3{0, 1, 0, -1, 0, 0, 0, 0, 1}));
}

TEST(Numbers, ArrondiRoundsHalvesUpwards) {
  struct Case {
    double x;
    int n;
    double expected;
  } cases[] = {
      {2.5, 0, 3},        {-2.5, 0, -2},    {0.25, 1, 0.3}, {-0.25, 1, -0.2},
      {1.2345, 3, 1.235}, {1234, -2, 1200}, {-1.4, 0, -1},  {0, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " to " << c.n);
    EXPECT_NEAR(Arrondi(c.x, c.n), c.expected, 1e-12);
  }
}

TEST(Colours, NumberToComponents) {
  struct Case {
    int32_t colour;
    // The packed colour holds red in the low byte, green in the next byte and blue in the third;
    // each byte is divided by 255.
    Rgb rgb;
  } cases[] = {
      {255, {1, 0, 0}},
      {65280, {0, 1, 0}},
      {16711680, {0, 0, 1}},
      {0, {0, 0, 0}},
      {16777215, {1, 1, 1}},
      {12632256, {192 / 255.0, 192 / 255.0, 192 / 255.0}},
      {1 + 2 * 256 + 3 * 65536, {1 / 255.0, 2 / 255.0, 3 / 255.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(Couleur_Vers_RGB(c.colour), c.rgb);
  }
}

TEST(Colours, ComponentsToNumberRoundsHalvesToEven) {
  EXPECT_EQ(RGB_Vers_Couleur(1, 0, 0), 255);
  EXPECT_EQ(RGB_Vers_Couleur(0, 1, 0), 65280);
  EXPECT_EQ(RGB_Vers_Couleur(0, 0, 1), 16711680);
  // 0.5 and 1.5 channel steps both round to the even neighbour, giving 0 and 2.
  EXPECT_EQ(RGB_Vers_Couleur(0.5 / 255, 0, 0), 0);
  EXPECT_EQ(RGB_Vers_Couleur(1.5 / 255, 0, 0), 2);
}

TEST(Colours, RoundTripEveryChannelValue) {
  for (int v = 0; v < 256; ++v) {
    // Green is 255 − v, and blue steps by 7, an odd number, modulo 256, so red, green and blue
    // each take all 256 values over the loop.
    const int32_t colour = v + 256 * (255 - v) + 65536 * ((v * 7) % 256);
    const Rgb rgb = Couleur_Vers_RGB(colour);
    ASSERT_EQ(RGB_Vers_Couleur(rgb.r, rgb.g, rgb.b), colour) << v;
  }
  const Rgb back = Couleur_Vers_RGB(RGB_Vers_Couleur(0.2, 0.4, 0.6));
  // Half a channel step is the most that rounding to a byte can lose.
  EXPECT_NEAR(back.r, 0.2, 0.5 / 255);
  EXPECT_NEAR(back.g, 0.4, 0.5 / 255);
  EXPECT_NEAR(back.b, 0.6, 0.5 / 255);
}

TEST(Texts, DurationInMinutesAndSeconds) {
  struct Case {
    double seconds;
    // The value is rounded to whole seconds before it is split, so 179.6 gives 3mn 0s and 119.4
    // gives 1mn 59s. Minutes never roll over into hours, and a negative duration keeps its sign at
    // the front.
    const char* text;
  } cases[] = {
      {125, "2mn 5s"},   {59, "59s"},        {0, "0s"},         {60, "1mn 0s"}, {180, "3mn 0s"},
      {179.6, "3mn 0s"}, {119.4, "1mn 59s"}, {3725, "62mn 5s"}, {0.4, "0s"},    {-125, "-2mn 5s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(Duree_Texte(c.seconds), c.text);
  }
}

TEST(Texts, PathPieces) {
  struct Case {
    const char* path;
    const char* drive;
    const char* folder;
    const char* name;
    const char* extension;
  } cases[] = {
      {"C:\\a\\b.nc", "C:", "\\a\\", "b", ".nc"},
      {"/home/u/part.stl", "", "/home/u/", "part", ".stl"},
      {"D:/mixed\\dirs/file.NUM", "D:", "/mixed\\dirs/", "file", ".NUM"},
      {"b.nc", "", "", "b", ".nc"},
      {"C:\\a.dir\\noext", "C:", "\\a.dir\\", "noext", ""},
      {"C:\\a\\part.v2.nc", "C:", "\\a\\", "part.v2", ".nc"},
      {"C:\\a\\", "C:", "\\a\\", "", ""},
      {"C:b.jpg", "C:", "", "b", ".jpg"},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Decouper_Chemin(c.path, 0), c.drive);
    EXPECT_EQ(Decouper_Chemin(c.path, 1), c.folder);
    EXPECT_EQ(Decouper_Chemin(c.path, 2), c.name);
    EXPECT_EQ(Decouper_Chemin(c.path, 3), c.extension);
  }
  // Piece indexes outside 0–3 throw.
  EXPECT_THROW(Decouper_Chemin("C:\\a\\b.nc", 4), GeometryError);
  EXPECT_THROW(Decouper_Chemin("C:\\a\\b.nc", -1), GeometryError);
}

TEST(Texts, FileSize) {
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("tarvelo_geometry_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "seven.txt";
  // The temporary stream closes at the end of this statement, so the seven bytes are on disk
  // before the size is read.
  std::ofstream(file, std::ios::binary) << "1234567";
  EXPECT_EQ(Taille_Fichier(file), 7);
  // A missing file and a directory both report a size of 0.
  EXPECT_EQ(Taille_Fichier(dir / "missing.txt"), 0);
  EXPECT_EQ(Taille_Fichier(dir), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarvelo
