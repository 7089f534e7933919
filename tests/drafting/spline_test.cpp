// The spline outline against an independent evaluation: the de Boor recurrence, on hand-made
// splines and on the SPLINE entities of the real-world DXF collection.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "drafting/entity_outline.hpp"
#include "shared_data.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;
const fs::path kRealWorld = tarvelo::testdata::sharedPath("real-world/dxf");

SplineEntity spline(const std::vector<Vec2>& points, bool fit) {
  SplineEntity s;
  for (Vec2 p : points)
    s.points.push_back({static_cast<float>(p.x), static_cast<float>(p.y), 0, {}});
  s.controlPointCount = fit ? 0 : static_cast<int16_t>(points.size());
  s.fitPointCount = fit ? static_cast<int16_t>(points.size()) : 0;
  return s;
}

// ------------------------------------------------------------------ the independent evaluation

// de Boor: the point at t of the B-spline of degree p with knots U and control points C.
Vec2 deBoor(int p, const std::vector<double>& U, const std::vector<Vec2>& C, double t) {
  const int n = static_cast<int>(C.size()) - 1;
  int s = p;  // the span holding t: U[s] <= t < U[s + 1], the last one for the domain's end
  while (s < n && !(t < U[static_cast<size_t>(s) + 1]))
    ++s;
  std::vector<Vec2> d(static_cast<size_t>(p) + 1);
  for (int j = 0; j <= p; ++j)
    d[static_cast<size_t>(j)] = C[static_cast<size_t>(j + s - p)];
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      const double lo = U[static_cast<size_t>(j + s - p)];
      const double hi = U[static_cast<size_t>(j + 1 + s - r)];
      const double a = hi > lo ? (t - lo) / (hi - lo) : 0.0;
      Vec2& dj = d[static_cast<size_t>(j)];
      const Vec2 prev = d[static_cast<size_t>(j) - 1];
      dj = {(1 - a) * prev.x + a * dj.x, (1 - a) * prev.y + a * dj.y};
    }
  return d[static_cast<size_t>(p)];
}

// The Bezier curve of all the points is the B-spline of degree m on the knots 0 (m+1 times)
// and 1 (m+1 times).
Vec2 bezierByDeBoor(const std::vector<Vec2>& P, double t) {
  const size_t m = P.size() - 1;
  std::vector<double> U(m + 1, 0.0);
  U.resize(2 * m + 2, 1.0);
  return deBoor(static_cast<int>(m), U, P, t);
}

// The natural cubic through P0..Pm at t = k/m, as a uniform cubic B-spline: its control points
// D(-1)..D(m+1) solve D(k-1) + 4 D(k) + D(k+1) = 6 P(k) inside, D0 = P0 and Dm = Pm at the
// ends (no curvature there), D(-1) = 2 D0 - D1 and D(m+1) = 2 Dm - D(m-1). Dense Gaussian
// elimination: nothing shared with the tridiagonal sweep under test.
Vec2 naturalByDeBoor(const std::vector<Vec2>& P, double t) {
  const size_t m = P.size() - 1;
  const size_t n = m + 1;  // unknowns D0..Dm
  std::vector<std::vector<double>> A(n, std::vector<double>(n + 2, 0.0));
  for (size_t k = 0; k < n; ++k) {
    if (k == 0 || k == m) {
      A[k][k] = 1;
      A[k][n] = P[k].x;
      A[k][n + 1] = P[k].y;
    } else {
      A[k][k - 1] = 1;
      A[k][k] = 4;
      A[k][k + 1] = 1;
      A[k][n] = 6 * P[k].x;
      A[k][n + 1] = 6 * P[k].y;
    }
  }
  for (size_t c = 0; c < n; ++c) {
    size_t pivot = c;
    for (size_t r = c + 1; r < n; ++r)
      if (std::abs(A[r][c]) > std::abs(A[pivot][c])) pivot = r;
    std::swap(A[c], A[pivot]);
    for (size_t r = 0; r < n; ++r) {
      if (r == c || A[r][c] == 0) continue;
      const double f = A[r][c] / A[c][c];
      for (size_t k = c; k < n + 2; ++k)
        A[r][k] -= f * A[c][k];
    }
  }
  std::vector<Vec2> D(n);
  for (size_t k = 0; k < n; ++k)
    D[k] = {A[k][n] / A[k][k], A[k][n + 1] / A[k][k]};
  std::vector<Vec2> C;
  C.push_back({2 * D[0].x - D[1].x, 2 * D[0].y - D[1].y});
  C.insert(C.end(), D.begin(), D.end());
  C.push_back({2 * D[m].x - D[m - 1].x, 2 * D[m].y - D[m - 1].y});
  std::vector<double> U;
  for (size_t j = 0; j < m + 7; ++j)
    U.push_back((static_cast<double>(j) - 3) / static_cast<double>(m));
  return deBoor(3, U, C, t);
}

// The outline point i of n against the independent evaluation at t = i/n.
double largestGap(const SplineEntity& s, bool fit) {
  std::vector<Vec2> P;
  for (const PointEntity& p : s.points)
    P.push_back({p.x, p.y});
  const auto Q = splineOutline(s);
  const double N = static_cast<double>(Q.size() - 1);
  double gap = 0;
  for (size_t i = 0; i < Q.size(); ++i) {
    const double t = static_cast<double>(i) / N;
    const Vec2 r = fit ? naturalByDeBoor(P, t) : bezierByDeBoor(P, t);
    gap = std::max(gap, std::hypot(Q[i].x - r.x, Q[i].y - r.y));
  }
  return gap;
}

// --------------------------------------------------------------- SPLINE entities of a DXF file

struct DxfSpline {
  int degree = 0;
  int flags = 0;
  std::vector<double> knots;
  std::vector<Vec2> control;
  std::vector<Vec2> fit;
};

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' '))
    s.pop_back();
  const size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

// A group-code scan just deep enough for SPLINE: 70 flags, 71 degree, 40 knots, 10/20
// control points, 11/21 fit points.
std::vector<DxfSpline> splinesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<DxfSpline> out;
  DxfSpline* current = nullptr;
  std::string code, value;
  while (std::getline(in, code) && std::getline(in, value)) {
    const int c = std::stoi(trimmed(code));
    value = trimmed(value);
    if (c == 0) {
      current = nullptr;
      if (value == "SPLINE") current = &out.emplace_back();
      continue;
    }
    if (current == nullptr) continue;
    switch (c) {
      case 70:
        current->flags = std::stoi(value);
        break;
      case 71:
        current->degree = std::stoi(value);
        break;
      case 40:
        current->knots.push_back(std::stod(value));
        break;
      case 10:
        current->control.push_back({std::stod(value), 0});
        break;
      case 20:
        current->control.back().y = std::stod(value);
        break;
      case 11:
        current->fit.push_back({std::stod(value), 0});
        break;
      case 21:
        current->fit.back().y = std::stod(value);
        break;
      default:
        break;
    }
  }
  return out;
}

// The drawing keeps the fit points when there are any, otherwise the control points.
SplineEntity asDrawn(const DxfSpline& s) {
  return spline(s.fit.empty() ? s.control : s.fit, !s.fit.empty());
}

// --------------------------------------------------------------------------------------- tests

TEST(SplineOutline, TwoPointsGiveOnePoint) {
  for (bool fit : {false, true}) {
    const auto q = splineOutline(spline({{1, 2}, {5, 7}}, fit));
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0], (Vec2{1, 2}));
  }
}

TEST(SplineOutline, PointCountFollowsTheNumberOfDefiningPoints) {
  struct Case {
    size_t points;
    size_t outline;
  };
  for (const Case c : {Case{3, 20}, Case{4, 25}, Case{20, 377}, Case{21, 51}, Case{25, 59}}) {
    std::vector<Vec2> P;
    for (size_t i = 0; i < c.points; ++i)
      P.push_back({static_cast<double>(i), static_cast<double>(i % 3)});
    for (bool fit : {false, true})
      EXPECT_EQ(splineOutline(spline(P, fit)).size(), c.outline) << c.points << " points";
  }
}

TEST(SplineOutline, FitPointsArePassedThroughSymmetrically) {
  const auto q = splineOutline(spline({{0, 0}, {10, 10}, {20, 0}}, true));
  ASSERT_EQ(q.size(), 20u);  // N = 19
  for (size_t i = 0; i < q.size(); ++i) {
    EXPECT_NEAR(q[i].x + q[19 - i].x, 20, 1e-9) << i;
    EXPECT_NEAR(q[i].y, q[19 - i].y, 1e-9) << i;
  }
  // (10, 10) lies at t = 0.5, between Q9 and Q10: both just below it.
  EXPECT_LT(q[9].x, 10);
  EXPECT_GT(q[10].x, 10);
  EXPECT_NEAR(q[9].y, q[10].y, 1e-9);
  EXPECT_NEAR(naturalByDeBoor({{0, 0}, {10, 10}, {20, 0}}, 0.5).y, 10, 1e-9);
  EXPECT_GT(q[9].y, 9.8);
}

TEST(SplineOutline, ControlPointsAreOnlyApproached) {
  const auto q = splineOutline(spline({{0, 0}, {10, 20}, {20, 0}}, false));
  ASSERT_EQ(q.size(), 20u);
  double top = 0;
  for (Vec2 p : q)
    top = std::max(top, p.y);
  EXPECT_LT(top, 10 + 1e-9);  // the middle of the curve, (10, 10), is its highest point
  EXPECT_NEAR(bezierByDeBoor({{0, 0}, {10, 20}, {20, 0}}, 0.5).y, 10, 1e-12);
}

TEST(SplineOutline, AgreesWithDeBoorOnMadeUpSplines) {
  const std::vector<std::vector<Vec2>> cases = {
      {{0, 0}, {10, 10}, {20, 0}},
      {{0, 0}, {3, 8}, {9, 9}, {12, 2}, {20, 5}},
      {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, -5}, {-3, 2}, {0, 0}},
  };
  for (const auto& P : cases)
    for (bool fit : {false, true})
      EXPECT_LT(largestGap(spline(P, fit), fit), 1e-9) << P.size() << " points, fit " << fit;
  // Twenty-two points: the Bezier of degree 21, its binomials up to C(21, 10) = 352716.
  std::vector<Vec2> many;
  for (int i = 0; i < 22; ++i)
    many.push_back({i * 5.0, (i % 4) * 7.0 - i});
  for (bool fit : {false, true})
    EXPECT_LT(largestGap(spline(many, fit), fit), 1e-9) << "22 points, fit " << fit;
}

TEST(SplineOutline, AgreesWithDeBoorOnTheRealWorldSplines) {
  TARVELO_NEED_SHARED(kRealWorld);
  struct Case {
    const char* file;
    size_t splines;
  };
  for (const Case c : {Case{"camotics.dxf", 92}, Case{"entities.dxf", 6}}) {
    const auto splines = splinesOf(kRealWorld / c.file);
    ASSERT_EQ(splines.size(), c.splines) << c.file;
    for (size_t i = 0; i < splines.size(); ++i) {
      const DxfSpline& s = splines[i];
      const bool fit = !s.fit.empty();
      const SplineEntity drawn = asDrawn(s);
      // Coordinates are stored in single precision: a gap of a few float steps of the size.
      double size = 1;
      for (const PointEntity& p : drawn.points)
        size = std::max({size, std::abs(double{p.x}), std::abs(double{p.y})});
      EXPECT_LT(largestGap(drawn, fit), size * 1e-6) << c.file << " spline " << i;
    }
  }
}

// The outline ignores the file's degree and knots. A cubic of four control points on clamped
// knots (what the CAMotics drawing holds) is one Bezier piece: the outline is the curve itself.
// A longer B-spline on clamped knots keeps its ends and strays between them; an unclamped one
// (closed curves) does not even start where the outline does. The gaps are written out.
TEST(SplineOutline, MatchesTheFilesOwnCurveWhenItIsOneBezierPiece) {
  TARVELO_NEED_SHARED(kRealWorld);
  int onePiece = 0;
  for (const char* file : {"camotics.dxf", "entities.dxf"}) {
    const auto splines = splinesOf(kRealWorld / file);
    for (size_t i = 0; i < splines.size(); ++i) {
      const DxfSpline& s = splines[i];
      const bool fit = !s.fit.empty();  // drawn through its fit points, not from the knots
      const auto p = static_cast<size_t>(s.degree);
      const size_t n = s.control.size() - 1;
      ASSERT_EQ(s.knots.size(), n + p + 2) << file << " spline " << i;
      const bool clamped =
          std::all_of(s.knots.begin(), s.knots.begin() + static_cast<std::ptrdiff_t>(p) + 1,
                      [&](double k) { return k == s.knots.front(); }) &&
          std::all_of(s.knots.end() - static_cast<std::ptrdiff_t>(p) - 1, s.knots.end(),
                      [&](double k) { return k == s.knots.back(); });
      const double from = s.knots[p], to = s.knots[n + 1];
      const auto q = splineOutline(asDrawn(s));
      std::vector<Vec2> curve;
      for (int k = 0; k <= 2000; ++k)
        curve.push_back(deBoor(s.degree, s.knots, s.control, from + (to - from) * k / 2000.0));
      double gap = 0;  // how far the outline strays from the file's curve
      for (Vec2 a : q) {
        double nearest = std::numeric_limits<double>::max();
        for (Vec2 b : curve)
          nearest = std::min(nearest, std::hypot(a.x - b.x, a.y - b.y));
        gap = std::max(gap, nearest);
      }
      if (clamped && !fit) {
        EXPECT_NEAR(q.front().x, curve.front().x, 1e-4) << file << " spline " << i;
        EXPECT_NEAR(q.back().y, curve.back().y, 1e-4) << file << " spline " << i;
      }
      if (clamped && n == p && !fit) {
        ++onePiece;
        for (size_t k = 0; k < q.size(); ++k) {
          const Vec2 r = deBoor(s.degree, s.knots, s.control,
                                from + (to - from) * static_cast<double>(k) / (q.size() - 1));
          EXPECT_NEAR(q[k].x, r.x, 1e-4);
          EXPECT_NEAR(q[k].y, r.y, 1e-4);
        }
      } else {
        std::printf(
            "%s spline %zu: degree %d, %zu control points, %zu fit points, %s knots: "
            "the outline strays %.2f from the file's curve\n",
            file, i, s.degree, n + 1, s.fit.size(), clamped ? "clamped" : "unclamped", gap);
      }
    }
  }
  EXPECT_EQ(onePiece, 93);  // the 92 of CAMotics and one of entities.dxf
}

}  // namespace
}  // namespace tarvelo
