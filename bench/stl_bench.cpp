// The stock's STL export, ASCII and binary, from a 5 M-node stock (250 x 200 mm at 0.1 mm) with
// a machined-looking surface: every node at its own height, so that the ASCII writer formats
// new numbers all the time. The file goes to $TMPDIR (or /tmp), is written whole through the
// atomic writer (temporary file, fsync, rename) as the export does, and is removed at the end.
// bytes_per_second is the file's size over the time of one write.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "stock/stock_grid.hpp"
#include "stock/stock_stl.hpp"

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

const StockGrid& machinedStock() {
  static const StockGrid grid = [] {
    StockGrid g;
    g.lengthX = 250;
    g.lengthY = 200;
    g.heightZ = 30;
    double increment = 0.1;
    ReinitStock(g, increment);
    auto heights = g.heights();
    for (int32_t i = 0; i < g.countX(); ++i) {
      for (int32_t j = 0; j < g.countY(); ++j)
        heights[g.index(i, j)] = 25 + 3 * std::sin(i * 0.013) * std::cos(j * 0.021) + 1e-4 * j;
    }
    return g;
  }();
  return grid;
}

fs::path outputPath(StlFormat format) {
  const char* folder = std::getenv("TMPDIR");
  return fs::path(folder && *folder ? folder : "/tmp") /
         (format == StlFormat::Binary ? "tarvelo-bench-binary.stl" : "tarvelo-bench-ascii.stl");
}

void BM_StockStl(benchmark::State& state) {
  const auto format = static_cast<StlFormat>(state.range(0));
  const StockGrid& grid = machinedStock();
  const fs::path path = outputPath(format);
  for (auto _ : state) {
    const StlWriteResult written = WriteStockStl(path, grid, format);
    if (!written.ok) state.SkipWithError(written.error.c_str());
  }
  const auto bytes = static_cast<int64_t>(fs::file_size(path));
  state.SetBytesProcessed(bytes * static_cast<int64_t>(state.iterations()));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["nodes"] = static_cast<double>(grid.countX()) * grid.countY();
  state.SetLabel(format == StlFormat::Binary ? "binary" : "ascii");
  fs::remove(path);
}
BENCHMARK(BM_StockStl)
    ->Arg(static_cast<int>(StlFormat::Ascii))
    ->Arg(static_cast<int>(StlFormat::Binary))
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
}  // namespace tarvelo
