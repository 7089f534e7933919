#pragma once

// The vector lanes of the exact engine's kernels: one source for a plain double and for the
// x86-64 vector units. All of it is inlined into the scans, which are compiled for each unit
// with options of their own.

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace tarvelo::exact_engine {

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

}  // namespace tarvelo::exact_engine
