#include "stock/exact_removal.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <numbers>
#include <string_view>
#include <type_traits>

#include "base/text.hpp"
#include "base/worker_pool.hpp"

namespace tarvelo {

namespace {

// A node whose lowest height is reached with the tool at its start pose is lowered only when
// the move takes more than this off it. That pose ended the previous move, which cut there
// already; computed again from the other end of a move it may come out a few bits lower, and
// such a difference is no cut.
constexpr double kStartCutTolerance = 1e-9;

// The pre-tests that pick the nodes worth the exact computation allow for rounding, so that
// they never drop a node that the exact computation would lower: squared distances by this
// much relative, plus as much absolute per mm of the coordinates; heights by as much per mm
// of the move's heights. Both stay far below the start tolerance.
constexpr double kPretestMargin = 1e-12;

struct Margins {
  double r2m;     // squared outer radius, widened
  double height;  // mm

  static Margins of(double r, double sx, double sy, double ex, double ey, double sz, double ez) {
    const double extent = 1 + std::fabs(sx) + std::fabs(sy) + std::fabs(ex) + std::fabs(ey);
    return {r * r * (1 + kPretestMargin) + r * extent * 1e-14,
            1e-14 * (1 + std::fabs(sz) + std::fabs(ez))};
  }
};

// Nodes of one row handled per pre-test pass; the flags live on the stack.
constexpr int32_t kChunk = 256;

// What the vectorised loops call is forced inline: their clones are compiled with options of
// their own, and would not otherwise take in functions compiled without them.
#define TARVELO_INLINE [[gnu::always_inline]] inline

// min and max by value, in the form the vectoriser turns into selects.
TARVELO_INLINE double minOf(double a, double b) {
  return b < a ? b : a;
}
TARVELO_INLINE double maxOf(double a, double b) {
  return a < b ? b : a;
}
TARVELO_INLINE double clampTo(double v, double lo, double hi) {
  return minOf(maxOf(v, lo), hi);
}

// Roots of a*tau^2 - b*tau + c = 0 with a > 0. The tolerance is relative to the terms of the
// discriminant, so a short move is judged like a long one.
Crossings solveCrossings(double a, double b, double c) {
  Crossings out;
  if (!(a > 0)) return out;
  const double disc = b * b - 4 * a * c;
  const double tol = 1e-12 * (b * b + 4 * std::fabs(a * c));
  if (disc < -tol) return out;
  if (disc <= tol) {
    out.count = 1;
    out.tau1 = out.tau2 = b / (2 * a);
    return out;
  }
  // The form without cancellation: q and c / q.
  const double q = (b + std::copysign(std::sqrt(disc), b)) / 2;
  double t1 = q / a;
  double t2 = c / q;
  if (t1 > t2) std::swap(t1, t2);
  out.count = 2;
  out.tau1 = t1;
  out.tau2 = t2;
  return out;
}

struct NodeHeight {
  bool under = false;
  double z = 0;
  bool startOnly = false;
};

// The grid as the writers see it, and the collision length found so far.
struct Writer {
  double* heights;
  uint8_t* colours;
  int32_t* lines;
  uint8_t colour;
  int32_t line;
  bool collision;
  double length = 0;

  void apply(int32_t k, double h, const NodeHeight& n) {
    if (!n.under) return;
    if (n.startOnly ? !(n.z < h - kStartCutTolerance) : !(n.z <= h)) return;
    heights[k] = n.z;
    colours[k] = colour;
    lines[k] = line;
    if (collision) length = std::max(length, h - n.z);
  }
};

// The X-Y footprint of a move: the points within r of the segment s-e (a disc when s = e).
// It is convex, so each row of nodes meets it in one interval.
struct Footprint {
  double sx, sy, ex, ey, r;
  // The lowest height the tool reaches over the move.
  double lowest;

  // The Y interval of the footprint on the line at x; false when the line misses it.
  bool span(double x, double& lo, double& hi) const {
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    const auto disc = [&](double cx, double cy) {
      const double dx = x - cx;
      const double h2 = r * r - dx * dx;
      if (!(h2 >= 0)) return;
      const double h = std::sqrt(h2);
      lo = std::min(lo, cy - h);
      hi = std::max(hi, cy + h);
    };
    disc(sx, sy);
    disc(ex, ey);
    const double vx = ex - sx;
    const double vy = ey - sy;
    const double l2 = vx * vx + vy * vy;
    if (l2 > 0) {
      // Along the move: 0 <= (x - sx) vx + (y - sy) vy <= l2; across it:
      // |(x - sx) vy - (y - sy) vx| <= r l. Both are linear in y.
      double blo = -std::numeric_limits<double>::infinity();
      double bhi = -blo;
      const auto within = [&](double a, double b, double vmin, double vmax) {
        if (b == 0) {
          if (a < vmin || a > vmax) bhi = blo - 1;
          return;
        }
        double y1 = (vmin - a) / b;
        double y2 = (vmax - a) / b;
        if (y1 > y2) std::swap(y1, y2);
        blo = std::max(blo, y1);
        bhi = std::min(bhi, y2);
      };
      const double l = std::sqrt(l2);
      within((x - sx) * vx - sy * vy, vy, 0, l2);
      within((x - sx) * vy + sy * vx, -vx, -r * l, r * l);
      if (blo <= bhi) {
        lo = std::min(lo, blo);
        hi = std::max(hi, bhi);
      }
    }
    return lo <= hi;
  }
};

// The rows of the stock that a footprint may cover, first and last; empty when last < first.
struct RowRange {
  int32_t first = 0;
  int32_t last = -1;

  static RowRange of(const StockGrid& grid, const Footprint& fp) {
    const double inc = grid.increment;
    if (!(inc > 0) || grid.lastNodeY() < 0) return {};
    const double fi0 = std::max(std::floor((std::min(fp.sx, fp.ex) - fp.r) / inc), 0.0);
    const double fi1 = std::min(std::ceil((std::max(fp.sx, fp.ex) + fp.r) / inc),
                                static_cast<double>(grid.lastNodeX()));
    if (!(fi0 <= fi1)) return {};
    return {static_cast<int32_t>(fi0), static_cast<int32_t>(fi1)};
  }
};

// What the scan of a move's rows needs of the grid, as values: the scan may run on a worker
// while the caller goes on with the grid (posted moves).
struct GridRows {
  double increment;
  int32_t countY;
  int32_t lastY;
  uint8_t colour;  // palette index stamped into the lowered nodes
  int32_t line;
  StockGrid::NodeArrays nodes;

  static GridRows of(StockGrid& grid, bool collision) {
    const uint8_t colour = grid.colourIndex(collision ? kCollisionColour : grid.currentCutColour);
    return {grid.increment,           grid.countY(),     grid.lastNodeY(), colour,
            grid.currentLinePosition, grid.postedNodes()};
  }
  int32_t index(int32_t i, int32_t j) const { return i * countY + j; }
};

// The rows of nodes of a range that meet the footprint, each with the range of its nodes that
// may lie in the footprint: while (rows.next()) uses i, x, j0, j1.
class FootprintRows {
 public:
  FootprintRows(const GridRows& grid, const Footprint& fp, RowRange range)
      : fp_(fp), inc_(grid.increment) {
    lastY_ = grid.lastY;
    i = range.first - 1;
    last_ = range.last;
  }

  [[gnu::always_inline]] bool next() {
    while (i < last_) {
      ++i;
      x = i * inc_;
      double lo = 0;
      double hi = 0;
      if (!fp_.span(x, lo, hi)) continue;
      const double fj0 = std::max(std::floor(lo / inc_), 0.0);
      const double fj1 = std::min(std::ceil(hi / inc_), static_cast<double>(lastY_));
      if (!(fj0 <= fj1)) continue;
      j0 = static_cast<int32_t>(fj0);
      j1 = static_cast<int32_t>(fj1);
      return true;
    }
    return false;
  }

  int32_t i = 0;
  double x = 0;
  int32_t j0 = 0;
  int32_t j1 = 0;
  int32_t lastY() const { return lastY_; }

 private:
  Footprint fp_;
  double inc_;
  int32_t lastY_ = -1;
  int32_t last_ = -1;
};

// Vectors of node values for the x86-64 vector units: the kernels below are written once for a
// plain double and for these, with the same operations lane by lane, so that every width gives
// the same bits (contractions into fused multiply-adds are kept out where the unit has them).
// The vector of T with as many lanes as a vector of V: 32-bit integers for line positions,
// bytes for colour indices.
template <class T, class V>
struct LanesOf {
  typedef T type __attribute__((vector_size(sizeof(T) * sizeof(V) / sizeof(double))));
};

// GCC only: clang (the fuzz build) has no optimize attribute nor clones of templates, and
// runs the plain form.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define TARVELO_X86_VECTORS 1
// The vector helpers take and return vectors wider than the baseline unit; they are all
// inlined into functions built for the wider units, so no call ever passes one.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double D2 __attribute__((vector_size(16)));
typedef double D4 __attribute__((vector_size(32)));

inline D2 root(D2 v) {
  return __builtin_ia32_sqrtpd(v);
}
__attribute__((target("avx"))) inline D4 root(D4 v) {
  return __builtin_ia32_sqrtpd256(v);
}

typedef int64_t L2 __attribute__((vector_size(16)));
typedef int64_t L4 __attribute__((vector_size(32)));

inline bool anyLane(L2 m) {
  return __builtin_ia32_movmskpd(reinterpret_cast<D2>(m)) != 0;
}
__attribute__((target("avx"))) inline bool anyLane(L4 m) {
  return __builtin_ia32_movmskpd256(reinterpret_cast<D4>(m)) != 0;
}
inline bool allLanes(L2 m) {
  return __builtin_ia32_movmskpd(reinterpret_cast<D2>(m)) == 0x3;
}
__attribute__((target("avx"))) inline bool allLanes(L4 m) {
  return __builtin_ia32_movmskpd256(reinterpret_cast<D4>(m)) == 0xF;
}
#endif

TARVELO_INLINE bool anyLane(bool m) {
  return m;
}

TARVELO_INLINE double root(double v) {
  return std::sqrt(v);
}

// The mask of a comparison of V: bool for a double, a vector of 0 / -1 for a vector.
template <class V>
using MaskOf = decltype(V{} < V{});

template <class V>
constexpr int kLanes = sizeof(V) / sizeof(double);

template <class V>
TARVELO_INLINE V splat(double s) {
  if constexpr (std::is_same_v<V, double>) {
    return s;
  } else {
    return s - V{};
  }
}

template <class M>
TARVELO_INLINE M andM(M a, M b) {
  return static_cast<M>(a & b);
}
template <class M>
TARVELO_INLINE M orM(M a, M b) {
  return static_cast<M>(a | b);
}
template <class M>
TARVELO_INLINE M notM(M m) {
  if constexpr (std::is_same_v<M, bool>) {
    return !m;
  } else {
    return ~m;
  }
}
template <class M, class V>
TARVELO_INLINE V pick(M m, V a, V b) {
  return m ? a : b;
}
// min and max as the vector units do them: (b < a ? b : a) and (a < b ? b : a), what the
// plain doubles compute too.
TARVELO_INLINE double vmin(double a, double b) {
  return b < a ? b : a;
}
TARVELO_INLINE double vmax(double a, double b) {
  return a < b ? b : a;
}
#ifdef TARVELO_X86_VECTORS
inline D2 vmin(D2 a, D2 b) {
  return __builtin_ia32_minpd(b, a);
}
inline D2 vmax(D2 a, D2 b) {
  return __builtin_ia32_maxpd(b, a);
}
__attribute__((target("avx"))) inline D4 vmin(D4 a, D4 b) {
  return __builtin_ia32_minpd256(b, a);
}
__attribute__((target("avx"))) inline D4 vmax(D4 a, D4 b) {
  return __builtin_ia32_maxpd256(b, a);
}
#endif

// Comparisons lane by lane, to a mask: le (<=) and lt (<); either side may be a plain number.
template <class V>
TARVELO_INLINE MaskOf<V> cmpLe(V a, V b) {
  return MaskOf<V>(a <= b);
}
template <class V>
TARVELO_INLINE MaskOf<V> cmpLt(V a, V b) {
  return MaskOf<V>(a < b);
}
template <class V, class T>
TARVELO_INLINE V asLanes(T x) {
  if constexpr (std::is_same_v<T, V>) {
    return x;
  } else {
    return splat<V>(static_cast<double>(x));
  }
}
template <class V, class A, class B>
TARVELO_INLINE MaskOf<V> le(A a, B b) {
  return cmpLe(asLanes<V>(a), asLanes<V>(b));
}
template <class V, class A, class B>
TARVELO_INLINE MaskOf<V> lt(A a, B b) {
  return cmpLt(asLanes<V>(a), asLanes<V>(b));
}

// The nodes inner0..inner1 of the row at x that lie within `radius` of the footprint's
// segment by far more than rounding can move a distance: radius less a ten-millionth of the
// coordinates' size. None when the row misses them.
[[maybe_unused]] inline void innerNodes(const Footprint& fp, double radius, double x, double inc,
                                        int32_t lastY, int32_t& inner0, int32_t& inner1) {
  Footprint inner = fp;
  inner.r = radius -
            1e-7 * (1 + std::fabs(fp.sx) + std::fabs(fp.sy) + std::fabs(fp.ex) + std::fabs(fp.ey));
  double lo = 0;
  double hi = 0;
  if (!(inner.r > 0) || !inner.span(x, lo, hi)) return;
  const double a = std::max(std::ceil(lo / inc), 0.0);
  const double b = std::min(std::floor(hi / inc), static_cast<double>(lastY));
  if (!(a <= b)) return;
  inner0 = static_cast<int32_t>(a);
  inner1 = static_cast<int32_t>(b);
}

// Visits the nodes of the footprint on the stock with a kernel whose row object gives, for
// V nodes at a time from node j (the end of a row one by one), their heights under the tool
// and whether the move lowers them to it: cut(j, y, h, write). Nodes not written are stored
// back unchanged. Returns the collision length.
template <class V, class Kernel>
TARVELO_INLINE double fusedScan(const GridRows& grid, const Footprint& fp, RowRange band,
                                bool collision, const Kernel& kernel) {
  using M = MaskOf<V>;
  constexpr int kL = kLanes<V>;
  // A kernel that tells where its tool is flat cuts the nodes well inside that part by their
  // height alone (cutInside).
  constexpr bool kFlatPart = requires {
    kernel.flatRadius(0.0);
  };
  double* heights = grid.nodes.heights;
  uint8_t* colours = grid.nodes.colours;
  int32_t* lines = grid.nodes.lines;
  const uint8_t colour = grid.colour;
  const int32_t line = grid.line;
  const double inc = grid.increment;
  V lane{};
  if constexpr (kL > 1) {
    for (int l = 0; l < kL; ++l)
      lane[l] = l;
  }
  V deepest = splat<V>(0);
  double deepestOne = 0;
  FootprintRows rows(grid, fp, band);
  while (rows.next()) {
    const auto row = kernel.row(rows.x);
    const int32_t base = grid.index(rows.i, 0);
    double* hp = heights + base;
    uint8_t* cp = colours + base;
    int32_t* lp = lines + base;
    int32_t j0 = rows.j0;
    int32_t j1 = rows.j1;
    // A kernel may know a higher lowest reach over the row than over the move.
    double reach = kernel.lowestReach;
    if constexpr (requires { row.reach; }) reach = row.reach;
    // A kernel may know a stretch of the row to hold nothing it can lower.
    if constexpr (requires { row.narrow(j0, j1); }) {
      if (!row.narrow(j0, j1)) continue;
    }
    // The nodes of the row that a kernel with a flat radius may cut without their distance.
    int32_t inner0 = 0;
    int32_t inner1 = -1;
    if constexpr (kL > 1 && kFlatPart) {
      innerNodes(fp, kernel.flatRadius(fp.r), rows.x, inc, rows.lastY(), inner0, inner1);
    }
    if constexpr (kL > 1) {
      // Whole vectors only: a short row is widened over nodes of the stock outside the
      // footprint, which the kernel leaves alone, and the last vector of a row overlaps the
      // one before it. Computing a node again within the move gives what was just written,
      // which is written again unchanged, with no depth.
      if (j1 - j0 + 1 < kL) {
        j0 = std::max(0, j1 - kL + 1);
        j1 = std::min(rows.lastY(), j0 + kL - 1);
      }
      if (j1 - j0 + 1 >= kL) {
        using I = typename LanesOf<int32_t, V>::type;
        using B = typename LanesOf<int8_t, V>::type;
        const B colourLanes = static_cast<int8_t>(colour) - B{};
        const I lineLanes = line - I{};
        for (int32_t j = j0;; j += kL) {
          j = std::min(j, j1 - kL + 1);
          // j + l exactly, for y = (j + l) inc as the single nodes compute it.
          const V nodeIndex = static_cast<double>(j) + lane;
          V h;
          std::memcpy(&h, hp + j, sizeof h);
          // Nodes below the lowest point the tool reaches are the commonest to skip.
          if (!anyLane(le<V>(reach, h))) {
            if (j == j1 - kL + 1) break;
            continue;
          }
          M write{};
          V z{};
          bool inside = false;
          if constexpr (kFlatPart) {
            inside = j >= inner0 && j + kL - 1 <= inner1;
            if (inside) z = row.template cutInside<V>(h, write);
          }
          if (!inside) z = row.template cut<V>(j, nodeIndex * inc, h, write);
          if (!anyLane(write)) {
            if (j == j1 - kL + 1) break;
            continue;
          }
          if (allLanes(write)) {
            std::memcpy(hp + j, &z, sizeof z);
            std::memcpy(cp + j, &colourLanes, sizeof colourLanes);
            std::memcpy(lp + j, &lineLanes, sizeof lineLanes);
          } else {
            const V out = pick(write, z, h);
            std::memcpy(hp + j, &out, sizeof out);
            const I w = __builtin_convertvector(write, I);
            const B wc = __builtin_convertvector(write, B);
            B c;
            std::memcpy(&c, cp + j, sizeof c);
            c = pick(wc, colourLanes, c);
            std::memcpy(cp + j, &c, sizeof c);
            I ln;
            std::memcpy(&ln, lp + j, sizeof ln);
            ln = pick(w, lineLanes, ln);
            std::memcpy(lp + j, &ln, sizeof ln);
          }
          if (collision) deepest = vmax(deepest, pick(write, h - z, V{}));
          if (j == j1 - kL + 1) break;
        }
        continue;
      }
    }
    for (int32_t j = j0; j <= j1; ++j) {
      const double h = hp[j];
      bool write = false;
      const double z = row.template cut<double>(j, j * inc, h, write);
      if (!write) continue;
      hp[j] = z;
      cp[j] = colour;
      lp[j] = line;
      deepestOne = std::max(deepestOne, h - z);
    }
  }
  if (!collision) return 0;
  if constexpr (kL > 1) {
    for (int l = 0; l < kL; ++l)
      deepestOne = std::max(deepestOne, deepest[l]);
  }
  return deepestOne;
}

// The fused scan in the best form the processor has: four lanes with the AVX-512 instruction
// set (its mask and three-input logic instructions on 256-bit vectors; eight lanes measured no
// faster), four with AVX2, two with the baseline unit.
#ifdef TARVELO_X86_VECTORS
template <class Kernel>
__attribute__((target("arch=x86-64-v4"), optimize("fp-contract=off"))) double fusedScanX86v4(
    const GridRows& grid, const Footprint& fp, RowRange band, bool collision,
    const Kernel& kernel) {
  return fusedScan<D4>(grid, fp, band, collision, kernel);
}

template <class Kernel>
__attribute__((target("avx2"))) double fusedScanAvx2(const GridRows& grid, const Footprint& fp,
                                                     RowRange band, bool collision,
                                                     const Kernel& kernel) {
  return fusedScan<D4>(grid, fp, band, collision, kernel);
}

enum class VectorUnit { Sse2, Avx2, X86v4 };

// TARVELO_VECTOR_UNIT=sse2 or avx2 in the environment holds the engine to a narrower unit, to
// check that every form gives the same bits and to measure them.
VectorUnit vectorUnit() {
  static const VectorUnit unit = [] {
    __builtin_cpu_init();
    const char* wanted = std::getenv("TARVELO_VECTOR_UNIT");
    const std::string_view cap = wanted ? wanted : "";
    if (cap == "sse2") return VectorUnit::Sse2;
    if (__builtin_cpu_supports("x86-64-v4") && cap != "avx2") return VectorUnit::X86v4;
    if (__builtin_cpu_supports("avx2")) return VectorUnit::Avx2;
    return VectorUnit::Sse2;
  }();
  return unit;
}
#endif

template <class Kernel>
double scanFusedRows(const GridRows& grid, const Footprint& fp, RowRange band, bool collision,
                     const Kernel& kernel) {
#ifdef TARVELO_X86_VECTORS
  switch (vectorUnit()) {
    case VectorUnit::X86v4:
      return fusedScanX86v4(grid, fp, band, collision, kernel);
    case VectorUnit::Avx2:
      return fusedScanAvx2(grid, fp, band, collision, kernel);
    default:
      return fusedScan<D2>(grid, fp, band, collision, kernel);
  }
#else
  return fusedScan<double>(grid, fp, band, collision, kernel);
#endif
}

// The pre-test scan below is cloned for the vector units of newer processors; contractions
// into fused multiply-adds are kept out so that every clone computes the same bits.
#ifdef TARVELO_X86_VECTORS
#define TARVELO_VECTOR_CLONES \
  __attribute__((target_clones("default", "avx2", "arch=x86-64-v4"), optimize("fp-contract=off")))
#else
#define TARVELO_VECTOR_CLONES
#endif

// Visits the nodes of the footprint on the stock with a kernel whose row object gives
// maybe(y, h), a cheap test free of roots and divisions that is false only for nodes the move
// cannot lower, run over a chunk of a row at a time so that it vectorises; and exact(y, h),
// the node's height under the tool, for the nodes that passed. Returns the collision length.
template <class Kernel>
TARVELO_VECTOR_CLONES double scanFilteredRows(const GridRows& grid, const Footprint& fp,
                                              RowRange band, bool collision, const Kernel& kernel) {
  Writer out{grid.nodes.heights, grid.nodes.colours, grid.nodes.lines,
             grid.colour,        grid.line,          collision};
  const double* heights = out.heights;
  const double inc = grid.increment;
  // One flag per node, as wide as a height, so that the pre-test loop vectorises.
  alignas(64) int64_t pass[kChunk];
  FootprintRows rows(grid, fp, band);
  while (rows.next()) {
    const int32_t j0 = rows.j0;
    const int32_t j1 = rows.j1;
    const auto row = kernel.row(rows.x);
    const int32_t base = grid.index(rows.i, 0);
    for (int32_t jc = j0; jc <= j1; jc += kChunk) {
      const int32_t n = std::min(kChunk, j1 - jc + 1);
      const double* h = heights + base + jc;
      for (int32_t t = 0; t < n; ++t)
        pass[t] = row.maybe((jc + t) * inc, h[t]) ? -1 : 0;
      for (int32_t t = 0; t < n; ++t) {
        if (!pass[t]) continue;
        const double ht = h[t];
        out.apply(base + jc + t, ht, row.exact((jc + t) * inc, ht));
      }
    }
  }
  return out.length;
}

// Footprints of fewer nodes than this are not worth sharing: below it the threads' meeting
// costs more than the second thread saves (a D6 ball at 0.1 mm is 3 000 nodes, at 0.05 mm
// 12 000; a D3 drill at 0.05 mm 2 800).
constexpr double kSharedFootprintNodes = 1500;
// A posted move costs no meeting, only its copy into the workers' queue: smaller ones pay (a
// D3 drill's plunge at 0.1 mm, 700 nodes, does).
constexpr double kPostedFootprintNodes = 400;
constexpr int kMaxShares = 64;

// Runs scanRows(rows) over the rows of the footprint, shared among the grid's worker threads
// when the footprint is large enough, each thread its own blocks of rows (forEachOwnedRows).
// Each node is computed by one thread with the same code whatever the sharing, so the grid ends
// the same bit for bit with any number of threads. Returns the greatest collision length.
//
// A move with no result to wait for (no collision length) may be posted: each worker lowers its
// own rows of it when done with the moves posted before, while the caller lowers its rows and
// goes on to the next move. Every thread then takes the moves over its rows in program order,
// so the grid ends the same as if the moves had waited; the rows cost each thread its own time
// rather than the slower one's at every move. Anything else that touches the nodes, a move
// computed on one thread included, first settles the grid.
template <class ScanRows>
double shareRows(StockGrid& grid, const Footprint& fp, bool post, const ScanRows& scanRows) {
  const RowRange all = RowRange::of(grid, fp);
  const int threads = grid.workers ? grid.workers->threads() : 1;
  bool share = threads > 1 && threads <= kMaxShares &&
               all.last / kSharedRowBlock > all.first / kSharedRowBlock;
  if (share) {
    const double length = std::hypot(fp.ex - fp.sx, fp.ey - fp.sy);
    const double nodes =
        (2 * fp.r * length + std::numbers::pi * fp.r * fp.r) / (grid.increment * grid.increment);
    share = nodes >= (post ? kPostedFootprintNodes : kSharedFootprintNodes);
  }
  if (share && post) {
    const auto part = [scanRows, all, threads](int t) {
      forEachOwnedRows(all.first, all.last, t, threads, [&](int32_t from, int32_t to) {
        scanRows(RowRange{from, to});
      });
    };
    grid.workers->post(part);
    part(0);
    return 0;
  }
  grid.settle();
  if (!share) return scanRows(all);
  std::array<double, kMaxShares> lengths{};
  auto task = [&](int t) {
    double length = 0;
    forEachOwnedRows(all.first, all.last, t, threads, [&](int32_t from, int32_t to) {
      length = std::max(length, scanRows(RowRange{from, to}));
    });
    lengths[t] = length;
  };
  grid.workers->runOnEach(task);
  return *std::max_element(lengths.begin(), lengths.begin() + threads);
}

// The fused kernels are values: a move without a collision length is posted.
template <class Kernel>
double scanFused(StockGrid& grid, const Footprint& fp, bool collision, const Kernel& kernel) {
  const GridRows rows = GridRows::of(grid, collision);
  return shareRows(grid, fp, !collision, [rows, fp, collision, kernel](RowRange band) {
    return scanFusedRows(rows, fp, band, collision, kernel);
  });
}

// The solver kernels report to the caller as they go: never posted.
template <class Kernel>
double scanFiltered(StockGrid& grid, const Footprint& fp, bool collision, const Kernel& kernel) {
  const GridRows rows = GridRows::of(grid, collision);
  return shareRows(grid, fp, false, [&](RowRange band) {
    return scanFilteredRows(rows, fp, band, collision, kernel);
  });
}

// cut() of the kernels whose rows give maybe(y, h), a cheap test false only for nodes that
// the move cannot lower, and node(y, h, write): node() is spared when no lane passes.
template <class Row, class V>
TARVELO_INLINE V cutWithPretest(const Row& row, V y, V h, MaskOf<V>& write) {
  if (!anyLane(row.template maybe<V>(y, h))) {
    write = MaskOf<V>{};
    return V{};
  }
  return row.template node<V>(y, h, write);
}

// The write rule of every case: a node is lowered to the tool's height z when that is not
// above it; when its lowest height is reached at the start pose, only when the move takes
// more than the start tolerance off it.
template <class V, class M>
TARVELO_INLINE M lowers(V z, V h, M startOnly) {
  return orM(andM(startOnly, lt<V>(z, h - kStartCutTolerance)), andM(notM(startOnly), le<V>(z, h)));
}

// The tool's profile as a function of the squared distance from its axis, without branches:
// the height of the cutting surface above the reference point (d2 within the outer radius).
// Each lift also tells flatRadius(r), for a tool of outer radius r: within that distance of
// its axis it gives its value at the axis, whatever the distance.
struct BallLift {
  double r2;
  template <class V>
  TARVELO_INLINE V operator()(V d2) const {
    return V{} - root(vmax(r2 - d2, V{}));
  }
  double flatRadius(double) const { return 0; }
};

struct FlatLift {
  template <class V>
  TARVELO_INLINE V operator()(V) const {
    return V{};
  }
  double flatRadius(double r) const { return r; }
};

struct ConeLift {
  double rt, slope;
  template <class V>
  TARVELO_INLINE V operator()(V d2) const {
    return slope * vmax(root(d2) - rt, V{});
  }
  double flatRadius(double) const { return rt; }
};

struct TorusLift {
  double rf, rc;
  template <class V>
  TARVELO_INLINE V operator()(V d2) const {
    const V e = vmax(root(d2) - rf, V{});
    return V{} - root(vmax((rc - e) * (rc + e), V{}));
  }
  double flatRadius(double) const { return rf; }
};

// Calls f with the profile of the tool's type.
template <class F>
double withLift(const ToolProfile& tool, F&& f) {
  switch (tool.type) {
    case kToolBall:
      return f(BallLift{tool.outerRadius * tool.outerRadius});
    case kToolCone:
    case kToolDrill:
      return f(ConeLift{tool.tipRadius, tool.flankSlope});
    case kToolTorus:
      return f(TorusLift{tool.flatRadius, tool.cornerRadius});
    default:
      return f(FlatLift{});
  }
}

// The tool standing at (cx, cy) with its reference point at z0: the plunge, and the start
// pose of a vertical move upwards (startOnly).
template <class Lift>
struct PoseKernel {
  Lift lift;
  double cx, cy, z0, r2, lowestReach;
  bool startOnly;

  struct Row {
    const PoseKernel k;
    double dx2;
    template <class V>
    TARVELO_INLINE V cut(int32_t, V y, V h, MaskOf<V>& write) const {
      return cutWithPretest(*this, y, h, write);
    }
    template <class V>
    TARVELO_INLINE MaskOf<V> maybe(V y, V h) const {
      const V dy = y - k.cy;
      return andM(le<V>(dx2 + dy * dy, k.r2), le<V>(k.lowestReach, h));
    }
    template <class V>
    TARVELO_INLINE V node(V y, V h, MaskOf<V>& write) const {
      using M = MaskOf<V>;
      const V dy = y - k.cy;
      const V d2 = dx2 + dy * dy;
      const V z = k.z0 + k.lift(d2);
      const M start = lt<V>(0.0, k.startOnly ? 1.0 : -1.0);
      write = andM(andM(le<V>(d2, k.r2), le<V>(k.lowestReach, h)), lowers(z, h, start));
      return z;
    }
  };
  TARVELO_INLINE Row row(double x) const { return {*this, (x - cx) * (x - cx)}; }
};

double pose(StockGrid& grid, const ToolProfile& tool, double cx, double cy, double z0,
            bool collision, bool startOnly) {
  const double r = tool.outerRadius;
  return withLift(tool, [&](auto lift) {
    const PoseKernel<decltype(lift)> k{lift, cx, cy, z0, r * r, z0 + tool.lowestPoint(), startOnly};
    return scanFused(grid, {cx, cy, cx, cy, r, k.lowestReach}, collision, k);
  });
}

// A non-vertical straight move, in the terms the per-node geometry uses.
struct Move {
  double sx, sy, sz;
  double vx, vy, dz;
  double l2, l;  // horizontal length, squared and plain
  double slope;  // dz / l: rise per mm of horizontal travel

  Footprint footprint(const ToolProfile& tool) const {
    return {sx, sy, sx + vx, sy + vy, tool.outerRadius, std::min(sz, sz + dz) + tool.lowestPoint()};
  }
  Margins margins(double r) const { return Margins::of(r, sx, sy, sx + vx, sy + vy, sz, sz + dz); }
};

// A level move of a tool other than the ball: the node's height is the profile at its
// distance from the segment.
template <class Lift>
struct LevelKernel {
  Lift lift;
  Move mv;
  double invL2, r2, lowestReach;

  // Within this distance of the move the tool cuts one height: the nodes well inside it need
  // no distance (cutInside).
  double flatRadius(double r) const { return lift.flatRadius(r); }

  struct Row {
    const LevelKernel k;
    double wx;
    template <class V>
    TARVELO_INLINE V cut(int32_t, V y, V h, MaskOf<V>& write) const {
      using M = MaskOf<V>;
      const V d2 = distance2(y);
      const M under = andM(le<V>(d2, k.r2), le<V>(k.lowestReach, h));
      if (!anyLane(under)) {
        write = M{};
        return V{};
      }
      const V z = k.mv.sz + k.lift(d2);
      write = andM(under, le<V>(z, h));
      return z;
    }
    // cut() for nodes known to lie within the flat radius of the move.
    template <class V>
    TARVELO_INLINE V cutInside(V h, MaskOf<V>& write) const {
      const V z = k.mv.sz + k.lift(V{});
      write = andM(le<V>(k.lowestReach, h), le<V>(z, h));
      return z;
    }
    template <class V>
    TARVELO_INLINE V distance2(V y) const {
      const Move& mv = k.mv;
      const V wy = y - mv.sy;
      const V tau = vmin(vmax((wx * mv.vx + wy * mv.vy) * k.invL2, V{}), splat<V>(1));
      const V dx = wx - tau * mv.vx;
      const V dy = wy - tau * mv.vy;
      return dx * dx + dy * dy;
    }
  };
  TARVELO_INLINE Row row(double x) const { return {*this, x - mv.sx}; }
};

double levelMove(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision) {
  const double r = tool.outerRadius;
  return withLift(tool, [&](auto lift) {
    const LevelKernel<decltype(lift)> k{lift, mv, 1 / mv.l2, r * r, mv.sz + tool.lowestPoint()};
    return scanFused(grid, mv.footprint(tool), collision, k);
  });
}

// u <= sigma sqrt(v2) for sigma = +1 or -1, without the root.
template <class V>
TARVELO_INLINE MaskOf<V> belowSignedRoot(V u, V v2, double sigma) {
  return le<V>(sigma * vmin(sigma * u, u * u - v2), 0.0);
}

// The ball on any non-vertical move. Over one node, the height of the ball's surface as its
// centre runs along the move is convex; its lowest point is where the surface normal is
// perpendicular to the move, or the end of the move nearer that point. With a the distance
// along the move from s to the node's foot, rho the node's distance from the line of the move
// and m = sqrt(R^2 - rho^2), that point lies k m before the foot, k = slope / sqrt(1 + slope^2),
// and the height there is s.z + slope a - m sqrt(1 + slope^2). Which of the three places holds
// is decided on squares, so that each node takes one root.
//
// The start pose is the lowest point over a node under it when the surface, seen from the
// node, rises from there: dz sqrt(R^2 - |w|^2) >= w.v; such a node is written only when cut
// deeper than the start tolerance.
//
// Most of the footprint of a short move lies behind its start (a <= min(k, 0) R) or beyond
// its end (a >= l + max(k, 0) R), where the lowest point over a node is surely the start or
// the end pose (k m lies between -|k| R and |k| R). Each row finds those stretches first and
// tests their nodes against that pose alone.
struct BallKernel {
  Move mv;
  double ex, ey, ez;
  double r2, invL, invL2, k2, c1, lowestReach, dz2, sigma;
  double r2m, hm, invL2z;  // for the pre-test
  double inc, rearReach, frontReach;
  // The move starts where the tool rests (StockGrid::toolRest): the stretches behind the start
  // hold nothing it can lower.
  bool fromRest;

  struct Row;
  TARVELO_INLINE Row row(double x) const;
};

struct BallKernel::Row {
  const BallKernel b;
  double wx, ex2;
  int32_t rear0, rear1, front0, front1;
  double reach;  // no node of the row is lowered below this

  // Behind the start only the start pose reaches a node, and it writes a node only where it
  // takes more than the start tolerance off it: where the tool rests, no node is above it.
  // The stretch lies at one end of the row (or is all of it).
  TARVELO_INLINE bool narrow(int32_t& j0, int32_t& j1) const {
    if (!b.fromRest || rear0 > rear1) return true;
    if (rear0 <= j0) {
      if (rear1 >= j1) return false;
      j0 = std::max(j0, rear1 + 1);
    } else if (rear1 >= j1) {
      j1 = std::min(j1, rear0 - 1);
    }
    return j0 <= j1;
  }

  template <class V>
  TARVELO_INLINE V cut(int32_t j, V y, V h, MaskOf<V>& write) const {
    using M = MaskOf<V>;
    const int32_t last = j + kLanes<V> - 1;
    if (j >= rear0 && last <= rear1) {
      const V wy = y - b.mv.sy;
      const V w2 = wx * wx + wy * wy;
      const V qs = vmax(b.mv.sz - h + (kStartCutTolerance - b.hm), V{});
      const M reach = le<V>(b.lowestReach, h);
      if (!anyLane(andM(reach, le<V>(w2 + qs * qs, b.r2m)))) {
        write = M{};
        return V{};
      }
      const V s2 = b.r2 - w2;
      const V z = b.mv.sz - root(vmax(s2, V{}));
      write = andM(andM(le<V>(0.0, s2), reach), lowers(z, h, lt<V>(0.0, 1.0)));
      return z;
    }
    if (j >= front0 && last <= front1) {
      const V dy = y - b.ey;
      const V e2r = ex2 + dy * dy;
      const V qe = vmax(b.ez - h - b.hm, V{});
      const M reach = le<V>(b.lowestReach, h);
      if (!anyLane(andM(reach, le<V>(e2r + qe * qe, b.r2m)))) {
        write = M{};
        return V{};
      }
      const V e2 = b.r2 - e2r;
      const V z = b.ez - root(vmax(e2, V{}));
      write = andM(andM(le<V>(0.0, e2), reach), le<V>(z, h));
      return z;
    }
    return cutWithPretest(*this, y, h, write);
  }

  // The node at height H is reached when some centre c(tau) of the move has
  // |xy - c.xy|^2 + max(c.z - H, 0)^2 <= R^2, a convex function of tau whose minimum has a
  // closed form; when the start pose is the lowest point over the node, when the start pose
  // alone reaches H minus the start tolerance. Root-free, and looser than the exact
  // computation by the pre-test margins.
  template <class V>
  TARVELO_INLINE MaskOf<V> maybe(V y, V h) const {
    using M = MaskOf<V>;
    const Move& mv = b.mv;
    const V wy = y - mv.sy;
    const V wv = wx * mv.vx + wy * mv.vy;
    const V w2 = wx * wx + wy * wy;
    const V s2 = b.r2 - w2;
    const M fromStart = andM(le<V>(0.0, s2), belowSignedRoot(wv, b.dz2 * s2, b.sigma));
    const V q0 = mv.sz - h;
    const V qs = vmax(q0 + (kStartCutTolerance - b.hm), V{});
    const M startCut = le<V>(w2 + qs * qs, b.r2m);
    const V ta = wv * b.invL2;
    const V tb = (wv - q0 * mv.dz) * b.invL2z;
    const V tau = vmin(vmax(pick(le<V>(q0 + ta * mv.dz, 0.0), ta, tb), V{}), splat<V>(1));
    const V dx = wx - tau * mv.vx;
    const V dy = wy - tau * mv.vy;
    const V dq = vmax(q0 - b.hm + tau * mv.dz, V{});
    const M moveCut = le<V>(dx * dx + dy * dy + dq * dq, b.r2m);
    return andM(le<V>(b.lowestReach, h), pick(fromStart, startCut, moveCut));
  }

  template <class V>
  TARVELO_INLINE V node(V y, V h, MaskOf<V>& write) const {
    using M = MaskOf<V>;
    const Move& mv = b.mv;
    const V wy = y - mv.sy;
    const V wv = wx * mv.vx + wy * mv.vy;
    const V s2 = b.r2 - (wx * wx + wy * wy);
    const M fromStart = andM(le<V>(0.0, s2), belowSignedRoot(wv, b.dz2 * s2, b.sigma));
    const V cross = wx * mv.vy - wy * mv.vx;
    const V m2 = b.r2 - cross * cross * b.invL2;
    const V a = wv * b.invL;
    const V km2 = b.k2 * m2;
    // Lowest at the start (a <= k m) or at the end (l - a <= -k m), else on the way.
    const M atStart = orM(fromStart, belowSignedRoot(a, km2, b.sigma));
    const M atEnd = andM(notM(atStart), belowSignedRoot(mv.l - a, km2, -b.sigma));
    const V dy = y - b.ey;
    const V e2 = b.r2 - (ex2 + dy * dy);
    const V radicand = pick(atStart, s2, pick(atEnd, e2, m2));
    const V base =
        pick(atStart, splat<V>(mv.sz), pick(atEnd, splat<V>(b.ez), mv.sz + mv.slope * a));
    const V scale = pick(orM(atStart, atEnd), splat<V>(1), splat<V>(b.c1));
    const V z = base - scale * root(vmax(radicand, V{}));
    const M under = pick(atStart, le<V>(0.0, s2), pick(atEnd, le<V>(0.0, e2), le<V>(0.0, m2)));
    write = andM(andM(under, le<V>(b.lowestReach, h)), lowers(z, h, fromStart));
    return z;
  }
};

TARVELO_INLINE BallKernel::Row BallKernel::row(double x) const {
  Row r{*this, x - mv.sx, (x - ex) * (x - ex), 0, -1, 0, -1, lowestReach};
  // a(y) = (wx vx + (y - sy) vy) / l; the stretches a <= rearReach and a >= frontReach,
  // each narrowed by a node so that rounding never puts a node on the wrong side.
  constexpr double kFar = 1e9;
  const double a0 = r.wx * mv.vx * invL;
  if (mv.vy == 0) {
    if (a0 <= rearReach) r.rear1 = std::numeric_limits<int32_t>::max();
    if (a0 >= frontReach) {
      r.front1 = std::numeric_limits<int32_t>::max();
      // The whole row lies beyond the end, where the end pose alone reaches: no node of it
      // lower than the one nearest the axis (every step of a node's height is monotonic in
      // its distance, so this holds of the computed heights too).
      r.reach = std::max(lowestReach, ez - std::sqrt(std::max(r2 - r.ex2, 0.0)));
    }
    return r;
  }
  const auto nodeAt = [&](double a) {
    const double y = mv.sy + (a - a0) * mv.l / mv.vy;
    return std::clamp(y / inc, -kFar, kFar);
  };
  const double rearEdge = nodeAt(rearReach);
  const double frontEdge = nodeAt(frontReach);
  if (mv.vy > 0) {
    r.rear1 = static_cast<int32_t>(std::floor(rearEdge)) - 1;
    r.front0 = static_cast<int32_t>(std::ceil(frontEdge)) + 1;
    r.front1 = std::numeric_limits<int32_t>::max();
  } else {
    r.rear0 = static_cast<int32_t>(std::ceil(rearEdge)) + 1;
    r.rear1 = std::numeric_limits<int32_t>::max();
    r.front1 = static_cast<int32_t>(std::floor(frontEdge)) - 1;
  }
  return r;
}

double ballMove(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision,
                bool fromRest) {
  const double r = tool.outerRadius;
  const double c1 = std::sqrt(1 + mv.slope * mv.slope);
  const double k = mv.slope / c1;
  const Margins m = mv.margins(r);
  // Keeps the sure stretches clear of the places where the lowest point changes.
  const double margin = 1e-9 * (1 + r + mv.l);
  const BallKernel b{mv,
                     mv.sx + mv.vx,
                     mv.sy + mv.vy,
                     mv.sz + mv.dz,
                     r * r,
                     1 / mv.l,
                     1 / mv.l2,
                     k * k,
                     c1,
                     std::min(mv.sz, mv.sz + mv.dz) - r,
                     mv.dz * mv.dz,
                     mv.dz < 0 ? -1.0 : 1.0,
                     m.r2m,
                     m.height,
                     1 / (mv.l2 + mv.dz * mv.dz),
                     grid.increment,
                     std::min(k, 0.0) * r - margin,
                     mv.l + std::max(k, 0.0) * r + margin,
                     fromRest};
  return scanFused(grid, mv.footprint(tool), collision, b);
}

// The swept tool of an inclined move of the other tools. Over one node the height of the
// cutting surface, as a function of the axis position along the move, is convex: the profile
// is convex and non-decreasing in the distance, the distance is convex along a line, and the
// rise of the move is linear. Its lowest point is therefore the stationary point of the
// surface (where the tool's silhouette passes over the node) moved into the part of the move
// during which the node lies under the tool. offset(rho, m) gives that stationary point as the
// distance, along the move, from the axis forward to the node; rho is the node's distance from
// the line of the move and m = sqrt(R^2 - rho^2).
//
// The pre-test asks whether the node is within R of the axis at some moment when the tool's
// lowest point is not above the node.
template <class Offset>
struct SweepKernel {
  ToolProfile tool;
  Move mv;
  Offset offset;
  double r2, r2m, hm, invL2, invDz, lowest, lowestReach;

  struct Row {
    const SweepKernel& k;
    double wx;
    // Copied for the pre-test loop, which then reads no memory but the heights.
    double sy, sz, vx, vy, dz, r2m, hm, invL2, invDz, lowest, lowestReach;

    [[gnu::always_inline]] bool maybe(double y, double h) const {
      const double wy = y - sy;
      // The moments at which the lowest point is not above the node: tau dz <= q.
      const double q = h - sz - lowest + hm;
      const double tq = q * invDz;
      const double tlo = dz > 0 ? 0.0 : maxOf(tq, 0.0);
      const double thi = dz > 0 ? minOf(tq, 1.0) : 1.0;
      const double tau = clampTo((wx * vx + wy * vy) * invL2, tlo, maxOf(thi, tlo));
      const double dx = wx - tau * vx;
      const double dy = wy - tau * vy;
      return (h >= lowestReach) & (tlo <= thi) & (dx * dx + dy * dy <= r2m);
    }
    NodeHeight exact(double y, double) const {
      const Move& mv = k.mv;
      const double wy = y - mv.sy;
      const double wv = wx * mv.vx + wy * mv.vy;
      const Crossings cr = solveCrossings(mv.l2, 2 * wv, wx * wx + wy * wy - k.r2);
      if (cr.count == 0) return {};
      const double lo = std::max(cr.tau1, 0.0);
      const double hi = std::min(cr.tau2, 1.0);
      if (!(lo <= hi)) return {};
      const double along = wv / mv.l;
      const double rho = std::fabs(wx * mv.vy - wy * mv.vx) / mv.l;
      const double m = std::sqrt(std::max(0.0, k.r2 - rho * rho));
      const double u = k.offset(rho, m);
      double tau = std::clamp((along - u) / mv.l, lo, hi);
      if (!std::isfinite(tau)) tau = lo;
      const double dx = wx - tau * mv.vx;
      const double dy = wy - tau * mv.vy;
      const double d = std::sqrt(dx * dx + dy * dy);
      return {true, mv.sz + tau * mv.dz + k.tool.heightAt(d), tau == 0};
    }
  };
  Row row(double x) const {
    return {*this, x - mv.sx, mv.sy, mv.sz, mv.vx,  mv.vy,      mv.dz,
            r2m,   hm,        invL2, invDz, lowest, lowestReach};
  }
};

template <class Offset>
double sweep(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision,
             Offset offset) {
  const double r = tool.outerRadius;
  const Margins m = mv.margins(r);
  const SweepKernel<Offset> k{tool,
                              mv,
                              offset,
                              r * r,
                              m.r2m,
                              m.height,
                              1 / mv.l2,
                              1 / mv.dz,
                              tool.lowestPoint(),
                              std::min(mv.sz, mv.sz + mv.dz) + tool.lowestPoint()};
  return scanFiltered(grid, mv.footprint(tool), collision, k);
}

double sign(double v) {
  return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0;
}

// The swept flat, cone or drill of an inclined move, a vector of nodes at a time, as the sweep
// above: the moments the node lies under the tool, tau1..tau2 = (a -+ m) / l within 0..1, and
// the stationary point a - offset(rho, m) moved into them.
template <class Lift, class Offset>
struct InclinedKernel {
  Lift lift;
  Offset offset;
  Move mv;
  double r2, invL, invL2, lowestReach, ey;

  struct Row {
    const InclinedKernel k;
    double wx, ex2;
    template <class V>
    TARVELO_INLINE V cut(int32_t, V y, V h, MaskOf<V>& write) const {
      using M = MaskOf<V>;
      const Move& mv = k.mv;
      const V wy = y - mv.sy;
      const V a = (wx * mv.vx + wy * mv.vy) * k.invL;
      const V cross = wx * mv.vy - wy * mv.vx;
      const V rho2 = cross * cross * k.invL2;
      const V m2 = k.r2 - rho2;
      // Under the start or the end pose as the plunge there decides it, so that a node on the
      // rim of either is not lost to the rounding of the crossings.
      const M inStart = le<V>(wx * wx + wy * wy, k.r2);
      const V dyE = y - k.ey;
      const M inEnd = le<V>(ex2 + dyE * dyE, k.r2);
      const M near = andM(orM(le<V>(0.0, m2), orM(inStart, inEnd)), le<V>(k.lowestReach, h));
      if (!anyLane(near)) {
        write = M{};
        return V{};
      }
      const V m = root(vmax(m2, V{}));
      V lo = pick(inStart, V{}, vmax((a - m) * k.invL, V{}));
      V hi = pick(inEnd, splat<V>(1), vmin((a + m) * k.invL, splat<V>(1)));
      lo = pick(inEnd, vmin(lo, splat<V>(1)), lo);
      hi = pick(inStart, vmax(hi, V{}), hi);
      const V u = k.offset(root(rho2), m);
      const V tau = vmin(vmax((a - u) * k.invL, lo), hi);
      const V dx = wx - tau * mv.vx;
      const V dy = wy - tau * mv.vy;
      const V z = mv.sz + tau * mv.dz + k.lift(dx * dx + dy * dy);
      write = andM(andM(near, le<V>(lo, hi)), lowers(z, h, le<V>(tau, 0.0)));
      return z;
    }
  };
  TARVELO_INLINE Row row(double x) const {
    return {*this, x - mv.sx, (x - mv.sx - mv.vx) * (x - mv.sx - mv.vx)};
  }
};

template <class Lift, class Offset>
double inclined(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision, Lift lift,
                Offset offset) {
  const double r = tool.outerRadius;
  const InclinedKernel<Lift, Offset> k{lift,
                                       offset,
                                       mv,
                                       r * r,
                                       1 / mv.l,
                                       1 / mv.l2,
                                       std::min(mv.sz, mv.sz + mv.dz) + tool.lowestPoint(),
                                       mv.sy + mv.vy};
  return scanFused(grid, mv.footprint(tool), collision, k);
}

// Flat end: the bottom disc is level, so the lowest moment over a node is the first (ascending)
// or the last (descending) moment its rim passes over it.
struct FlatOffset {
  double dir;
  template <class V>
  TARVELO_INLINE V operator()(V, V m) const {
    return dir * m;
  }
};

double flatInclined(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision) {
  return inclined(grid, tool, mv, collision, FlatLift{}, FlatOffset{sign(mv.slope)});
}

// Cone and drill: on the flank the silhouette generator stands where its rise per mm of radius
// times the cosine of its angle to the move equals the rise of the move; a move steeper than
// the flank leads with the rim, and on the flat tip the rim of the tip leads.
struct ConeOffset {
  double dir, rt2, flank;  // flank: |k| / sqrt(c^2 - k^2), the flank's lead per mm of rho
  template <class V>
  TARVELO_INLINE V operator()(V rho, V) const {
    const V onTip = root(vmax(rt2 - rho * rho, V{}));
    return dir * vmax(onTip, rho * flank);
  }
};

double coneSweep(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision) {
  const double k = mv.slope;
  const double ak = std::fabs(k);
  const double c = tool.flankSlope;
  const double dir = sign(k);
  const ConeLift lift{tool.tipRadius, c};
  if (!(ak < c)) return inclined(grid, tool, mv, collision, lift, FlatOffset{dir});
  const double rt = tool.tipRadius;
  return inclined(grid, tool, mv, collision, lift,
                  ConeOffset{dir, rt * rt, ak / std::sqrt((c - ak) * (c + ak))});
}

// The solver stops on a step size of 1E-3 rad, which leaves heights a few 1E-8 mm high; one
// Newton step on the slope of the surface along the move, -k + p'(r) u / r = 0, squares that.
double polishTorusOffset(double u, double rho, double k, double rf, double rc) {
  const double r = std::sqrt(u * u + rho * rho);
  const double e = r - rf;
  if (!(e > 0 && e < rc && r > 0)) return u;
  const double q = std::sqrt((rc - e) * (rc + e));
  const double slope = e / q;
  const double curvature = rc * rc / (q * q * q);
  const double g1 = -k + slope * u / r;
  const double g2 = curvature * u * u / (r * r) + slope * rho * rho / (r * r * r);
  const double next = u - g1 / g2;
  return std::isfinite(next) ? next : u;
}

// Torus: the silhouette point comes from the contact angle on the corner-centre circle.
double torusInclined(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision,
                     const RemovalMessageSink& onMessage, const TextTable& texts) {
  // The limit shapes have closed forms; the solver is only needed in between.
  if (tool.cornerRadius <= 0) return flatInclined(grid, tool, mv, collision);
  if (tool.flatRadius <= 0) return ballMove(grid, tool, mv, collision, false);
  // Only the direction of the move matters: scaled to unit length the solver's tolerances
  // mean the same for every move.
  const double len = std::sqrt(mv.l2 + mv.dz * mv.dz);
  const double ln = mv.l / len;
  const double sn = std::fabs(mv.dz) / len;
  const double dir = sign(mv.dz);
  const double rf = tool.flatRadius;
  const double rc = tool.cornerRadius;
  std::mutex messageLock;
  return sweep(grid, tool, mv, collision, [&](double rho, double) {
    double phi = 0;
    if (rho > 0) {
      const ContactAngle ca = TorusContactAngle(rf, rc, ln, sn, rho);
      phi = ca.phi;
      if (!ca.converged) {
        // Rows of one move may be computed on several threads.
        const std::lock_guard lock(messageLock);
        if (onMessage) onMessage(contactAngleFailureText(ca, rho, texts));
        phi = -std::numbers::pi / 2;
      }
    }
    const double cphi = std::cos(phi);
    const double n = std::sqrt(sn * sn + ln * ln * cphi * cphi);
    const double u = dir * (rf * cphi + rc * sn * cphi / n);
    return polishTorusOffset(u, rho, mv.slope, rf, rc);
  });
}

bool finite(const Point3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

double ExactRemove(StockGrid& grid, const Point3& s, const Point3& e, const ToolShape& shape,
                   bool collision, const RemovalMessageSink& onMessage, const TextTable& texts) {
  const ToolProfile tool = makeToolProfile(shape);
  if (!tool.valid() || !finite(s) || !finite(e)) return 0;

  Move mv;
  mv.sx = s.x;
  mv.sy = s.y;
  mv.sz = s.z;
  mv.vx = e.x - s.x;
  mv.vy = e.y - s.y;
  mv.dz = e.z - s.z;
  mv.l2 = mv.vx * mv.vx + mv.vy * mv.vy;
  mv.l = std::sqrt(mv.l2);
  mv.slope = mv.dz / mv.l;
  // A horizontal travel too small to divide by is no travel.
  const bool vertical = (s.x == e.x && s.y == e.y) || !(mv.l > 0) || !std::isfinite(mv.slope) ||
                        !std::isfinite(1 / mv.l2);

  // A move whose lowest point stays above every node lowers none.
  if (std::min(s.z, e.z) + tool.lowestPoint() > grid.ceiling()) {
    grid.setToolRest({e, shape});
    return 0;
  }
  const std::optional<StockGrid::ToolRest>& rest = grid.toolRest();
  const bool fromRest = rest && rest->at == s && rest->tool == shape;
  double length = 0;
  if (vertical) {
    // A vertical move upwards cuts with its start pose alone: nothing where the tool rests.
    if (s.z >= e.z)
      length = pose(grid, tool, e.x, e.y, e.z, collision, false);
    else if (!fromRest)
      length = pose(grid, tool, s.x, s.y, s.z, collision, true);
    grid.setToolRest({e, shape});
  } else if (tool.type == kToolBall) {
    length = ballMove(grid, tool, mv, collision, fromRest);
    grid.setToolRest({e, shape});
  } else if (s.z == e.z) {
    length = levelMove(grid, tool, mv, collision);
  } else {
    switch (tool.type) {
      case kToolFlat:
        length = flatInclined(grid, tool, mv, collision);
        break;
      case kToolTorus:
        length = torusInclined(grid, tool, mv, collision, onMessage, texts);
        break;
      case kToolCone:
      case kToolDrill:
        length = coneSweep(grid, tool, mv, collision);
        break;
      default:
        break;
    }
  }
  return collision ? std::max(length, 0.0) : 0.0;
}

double SegmentDistanceXY(const Point3& p, const Point3& s, const Point3& e) {
  const double vx = e.x - s.x;
  const double vy = e.y - s.y;
  const double wx = p.x - s.x;
  const double wy = p.y - s.y;
  const double c = wx * vx + wy * vy;
  if (c <= 0) return std::sqrt(wx * wx + wy * wy);
  const double vv = vx * vx + vy * vy;
  if (c >= vv) {
    const double ex = p.x - e.x;
    const double ey = p.y - e.y;
    return std::sqrt(ex * ex + ey * ey);
  }
  const double t = c / vv;
  const double dx = wx - t * vx;
  const double dy = wy - t * vy;
  return std::sqrt(dx * dx + dy * dy);
}

Crossings CircleCrossings(const Point3& p, const Point3& s, const Point3& e, double radius) {
  const double vx = e.x - s.x;
  const double vy = e.y - s.y;
  const double wx = p.x - s.x;
  const double wy = p.y - s.y;
  return solveCrossings(vx * vx + vy * vy, 2 * (wx * vx + wy * vy),
                        wx * wx + wy * wy - radius * radius);
}

ContactAngle TorusContactAngle(double rf, double rc, double l, double s, double rho) {
  ContactAngle out;
  const double reach = rf + rc * s / std::sqrt(s * s + l * l);
  double phi;
  if (rho > reach) {
    const double q = rc / (rho - rf);
    phi = std::numbers::pi / 2 - std::sqrt((s / l) * (s / l) * std::max(0.0, q * q - 1));
  } else {
    phi = rho / reach;
  }
  double d = std::sqrt(s * s + l * l * std::cos(phi) * std::cos(phi));
  const double f1Start = rf * std::sin(phi) + rc * s * std::sin(phi) / d - rho;
  out.d = d;
  if (std::fabs(f1Start) < 1e-6) {
    out.phi = phi;
    return out;
  }
  for (;;) {
    const double sn = std::sin(phi);
    const double cs = std::cos(phi);
    const double root = std::sqrt(s * s + l * l * cs * cs);
    const double f1 = rf * sn + rc * s * sn / d - rho;
    const double f2 = root - d;
    const double j11 = rf * cs + rc * s * cs / d;
    const double j12 = -rc * s * sn / (d * d);
    const double j21 = -l * l * cs * sn / root;
    const double j22 = -1;
    const double det = j11 * j22 - j12 * j21;
    const double dphi = (f1 * j22 - j12 * f2) / det;
    const double dd = (j11 * f2 - j21 * f1) / det;
    phi -= dphi;
    d -= dd;
    if (phi < 0) phi = std::atan(std::fabs(std::tan(phi)));
    out.eps = dphi * dphi + dd * dd;
    out.d = d;
    ++out.steps;
    // A step that is not a number never settles: it counts as running out of steps.
    if (out.steps > 100 || !std::isfinite(out.eps) || !std::isfinite(phi)) {
      out.converged = false;
      out.phi = -std::numbers::pi / 2;
      return out;
    }
    if (!(out.eps > 1e-6)) break;
  }
  if (phi > std::numbers::pi / 2) phi = std::numbers::pi - phi;
  out.phi = phi;
  return out;
}

std::string contactAngleFailureText(const ContactAngle& result, double rho,
                                    const TextTable& texts) {
  return texts.Msg(20301, {std::to_string(result.steps), numberText(rho), numberText(-90),
                           numberText(result.d), numberText(result.eps)});
}

}  // namespace tarvelo
