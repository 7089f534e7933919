#pragma once

// The scans of a move's footprint that the kernels of the tool shapes run in: over the nodes
// of each row, a vector of them at a time in the widest form the processor has, with the
// write rule every kernel shares. Templates on the kernel, so that each kernel's per-node code
// is inlined into its scan.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "stock/exact_removal_footprint.hpp"
#include "stock/exact_removal_lanes.hpp"
#include "stock/exact_removal_share.hpp"
#include "stock/stock_grid.hpp"

namespace tarvelo::exact_engine {

// A node whose lowest height is reached with the tool at its start pose is lowered only when
// the move takes more than this off it. That pose ended the previous move, which cut there
// already; computed again from the other end of a move it may come out a few bits lower, and
// such a difference is no cut.
constexpr double kStartCutTolerance = 1e-9;

// Nodes of one row handled per pre-test pass; the flags live on the stack.
constexpr int32_t kChunk = 256;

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
    kernel.flatRadius();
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
      innerNodes(fp, kernel.flatRadius(), rows.x, inc, rows.lastY(), inner0, inner1);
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
VectorUnit vectorUnit();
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

}  // namespace tarvelo::exact_engine
