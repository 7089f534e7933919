/*
 * Chooses once per process the widest vector unit the processor supports for the fused scans,
 * which the TARVELO_VECTOR_UNIT environment variable can narrow.
 */
#include "stock/exact_removal_scan.hpp"

#include <cstdlib>
#include <string_view>

namespace tarvelo::exact_engine {

#ifdef TARVELO_X86_VECTORS
VectorUnit vectorUnit() {
  static const VectorUnit unit = [] {
    __builtin_cpu_init();
    const char* wanted = std::getenv("TARVELO_VECTOR_UNIT");
    const std::string_view cap = wanted ? wanted : "";
    if (cap == "sse2") return VectorUnit::Sse2;
    // "avx2" skips only this form and still takes AVX2 when present; any other value is ignored.
    if (__builtin_cpu_supports("x86-64-v4") && cap != "avx2") return VectorUnit::X86v4;
    if (__builtin_cpu_supports("avx2")) return VectorUnit::Avx2;
    return VectorUnit::Sse2;
  }();
  return unit;
}
#endif

}  // namespace tarvelo::exact_engine
