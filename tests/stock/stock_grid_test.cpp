#include "stock/stock_grid.hpp"
#include "stock/stock_setup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/text_table.hpp"
#include "base/worker_pool.hpp"

namespace tarvelo {
namespace {

TEST(CellIndex, RoundsHalvesToEven) {
  struct Case {
    double x, inc;
    int32_t index;
  } cases[] = {
      {2.5, 1, 2}, {3.5, 1, 4}, {0.5, 1, 0}, {1.5, 1, 2},    {-0.5, 1, 0},   {5, 2, 2},
      {7, 2, 4},   {2.4, 1, 2}, {2.6, 1, 3}, {1.05, 0.7, 2}, {0.35, 0.7, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CellIndex(c.x, c.inc), c.index) << c.x << " / " << c.inc;
}

StockGrid stock(double lx, double ly, double hz) {
  StockGrid g;
  g.lengthX = lx;
  g.lengthY = ly;
  g.heightZ = hz;
  return g;
}

TEST(ReinitStock, IncrementThatDoesNotDivideTheLengthLeavesTheLastRowEmpty) {
  StockGrid g = stock(100, 100, 30);
  double inc = 0.7;
  EXPECT_EQ(ReinitStock(g, inc).resolutionCoarsenings, 0);
  EXPECT_EQ(g.increment, 0.7);
  ASSERT_EQ(g.countX(), 144);  // 100 / 0.7 = 142.86 rounds up to 143
  ASSERT_EQ(g.countY(), 144);
  EXPECT_EQ(g.lastNodeX(), 142);  // the last node within the stock is at x = 99.4
  for (int32_t i = 0; i < 144; ++i) {
    for (int32_t j = 0; j < 144; ++j) {
      const StockCell c = g.cell(i, j);
      const bool inside = i <= 142 && j <= 142;
      ASSERT_EQ(c.height, inside ? 30 : 0) << i << "," << j;
      ASSERT_EQ(c.colour, inside ? kUntouchedColour : 0u) << i << "," << j;
      ASSERT_EQ(c.linePosition, 0);
    }
  }
  // The removal engines may take the top as a bound on every node (the empty row is lower);
  // a top below zero, under the empty row, bounds nothing.
  EXPECT_EQ(g.ceiling(), 30);
  StockGrid below = stock(100, 100, -5);
  ReinitStock(below, inc);
  EXPECT_EQ(below.ceiling(), std::numeric_limits<double>::infinity());
}

// A length that is a multiple of the increment in decimal keeps its last row, even where the
// binary sum of the increments would pass the length (500 x 0.2 > 100, 3 x 0.1 > 0.3).
TEST(ReinitStock, DecimalMultiplesKeepTheirLastRow) {
  struct Case {
    double length, inc;
    int32_t last;
  } cases[] = {{100, 0.2, 500}, {0.3, 0.1, 3}, {60, 0.6, 100}, {100, 0.1, 1000}, {10, 3, 3}};
  for (const auto& c : cases) {
    StockGrid g = stock(c.length, 1, 5);
    double inc = c.inc;
    ReinitStock(g, inc);
    EXPECT_EQ(g.lastNodeX(), c.last) << c.length << " / " << c.inc;
    EXPECT_EQ(g.cell(c.last, 0).height, 5) << c.length << " / " << c.inc;
  }
}

TEST(ReinitStock, ResolutionCheckCoarsensByTen) {
  StockGrid g = stock(1000, 1000, 50);
  double inc = 0.4;  // 6 250 000 nodes
  EXPECT_EQ(ReinitStock(g, inc).resolutionCoarsenings, 1);
  EXPECT_EQ(inc, 4);
  EXPECT_EQ(g.increment, 4);
  EXPECT_EQ(g.countX(), 251);
  EXPECT_EQ(g.countY(), 251);
  EXPECT_EQ(defaultTexts().Msg(kResolutionLimitMessage), "Limite de résolution dépasssée");
}

TEST(ReinitStock, LimitItselfPasses) {
  StockGrid g = stock(2000, 2500, 10);
  double inc = 1;  // exactly 5 000 000
  EXPECT_EQ(ReinitStock(g, inc).resolutionCoarsenings, 0);
  EXPECT_EQ(g.countX(), 2001);
}

TEST(ReinitStock, ThinStockCannotAllocateWithoutBound) {
  // (1E8 / 1) x (0 / 1) = 0 passes the resolution limit, yet the row alone has 1E8 nodes.
  StockGrid g = stock(1e8, 0, 10);
  double inc = 1;
  EXPECT_EQ(ReinitStock(g, inc).resolutionCoarsenings, 2);
  EXPECT_EQ(inc, 100);
  EXPECT_EQ(g.countX(), 1'000'001);
  EXPECT_EQ(g.countY(), 1);
}

TEST(ReinitStock, DegenerateValues) {
  StockGrid g = stock(0, 0, 7);
  double inc = 0;
  ReinitStock(g, inc);
  EXPECT_EQ(inc, 1);
  EXPECT_EQ(g.lengthX, 100);
  EXPECT_EQ(g.lengthY, 100);
  EXPECT_EQ(g.heightZ, 100);
  EXPECT_EQ(g.countX(), 101);

  // A negative increment or length would make the sampling run away from the stock.
  StockGrid n = stock(-10, 20, 5);
  double negative = -2;
  ReinitStock(n, negative);
  EXPECT_EQ(negative, 2);
  EXPECT_EQ(n.lengthX, 10);
  EXPECT_EQ(n.countX(), 6);
  EXPECT_EQ(n.countY(), 11);
  EXPECT_EQ(n.cell(5, 10).height, 5);
}

StockGrid freshStock(double lx, double ly, double hz, double inc) {
  StockGrid g = stock(lx, ly, hz);
  ReinitStock(g, inc);
  return g;
}

// A grid of large pages is filled by the threads in slices; every node must come out as on one
// thread: the height and colour given, line position 0.
TEST(StockGridCells, FilledTheSameWithAnyThreads) {
  for (const int threads : {1, 2, 3}) {
    WorkerPool pool(threads);
    for (const int32_t count : {7, 1001}) {
      StockGrid grid;
      grid.workers = &pool;
      grid.replaceCells(count, count + 3, 12.5, 0x123456);
      const size_t n = static_cast<size_t>(count) * static_cast<size_t>(count + 3);
      ASSERT_EQ(grid.heights().size(), n);
      EXPECT_TRUE(std::ranges::all_of(grid.heights(), [](double h) { return h == 12.5; }));
      EXPECT_TRUE(std::ranges::all_of(grid.colourIndices(),
                                      [&](uint8_t c) { return grid.palette()[c] == 0x123456; }));
      EXPECT_TRUE(std::ranges::all_of(grid.linePositions(), [](int32_t l) { return l == 0; }));
    }
  }
}

// The removed volume counts the drop below the stock's top at every node of the stock, not the
// nodes beyond its last row and column, nor heights above the top; the same on any threads.
// The shares of a move's rows: every row of the range goes to exactly one thread, and always
// the same one whatever range it falls in, so that each row sees the moves in their order.
// Colours are kept as palette indices of a byte: a node given colour after colour keeps the
// last exactly (the palette drops those no node has any more), and only a 257th colour on the
// stock at once takes the nearest one.
TEST(StockGridCells, ColoursBeyondThePaletteTakeTheRoomOfColoursNoLongerUsed) {
  StockGrid grid;
  grid.replaceCells(30, 20, 5, kUntouchedColour);
  for (uint32_t c = 1; c <= 1000; ++c) {
    grid.setCell(3, 4, {c * 4099, 5, 0});
    ASSERT_EQ(grid.cell(3, 4).colour, c * 4099) << c;
  }
  EXPECT_EQ(grid.cell(3, 5).colour, kUntouchedColour);
  EXPECT_LE(grid.palette().size(), StockGrid::kMaxColours);

  // 254 more colours on other nodes fill the palette with colours in use.
  for (uint32_t c = 0; c < 254; ++c)
    grid.setCell(10 + static_cast<int32_t>(c / 20), static_cast<int32_t>(c % 20), {c << 8, 5, 0});
  const uint32_t last = grid.cell(3, 4).colour;
  grid.setCell(0, 0, {(7u << 8) + 1, 5, 0});
  EXPECT_EQ(grid.cell(0, 0).colour, 7u << 8);
  EXPECT_EQ(grid.cell(3, 4).colour, last);
  for (uint32_t c = 0; c < 254; ++c) {
    ASSERT_EQ(grid.cell(10 + static_cast<int32_t>(c / 20), static_cast<int32_t>(c % 20)).colour,
              c << 8);
  }
}

TEST(ForEachOwnedRows, EveryRowOnceAndAlwaysToTheSameThread) {
  for (const int threads : {1, 2, 3, 4}) {
    std::vector<int> ownerOf(400, -1);
    for (int32_t first = 0; first < 120; first += 7) {
      for (int32_t last = first - 1; last < first + 250; last += 13) {
        std::vector<int> owner(400, -1);
        for (int t = 0; t < threads; ++t) {
          forEachOwnedRows(first, last, t, threads, [&](int32_t from, int32_t to) {
            ASSERT_LE(first, from);
            ASSERT_LE(to, last);
            for (int32_t i = from; i <= to; ++i) {
              ASSERT_EQ(owner[static_cast<size_t>(i)], -1) << "row " << i << " twice";
              owner[static_cast<size_t>(i)] = t;
            }
          });
        }
        for (int32_t i = first; i <= last; ++i) {
          const size_t k = static_cast<size_t>(i);
          ASSERT_NE(owner[k], -1) << threads << " threads, rows " << first << ".." << last;
          if (ownerOf[k] == -1) ownerOf[k] = owner[k];
          ASSERT_EQ(owner[k], ownerOf[k]) << "row " << i << " changed threads";
        }
      }
    }
  }
}

TEST(RemovedVolume, DropsBelowTheTopTimesTheCellArea) {
  StockGrid grid;
  grid.lengthX = 0.96;  // rows 0..9 lie on the stock, row 10 beyond it
  grid.lengthY = 2.0;
  grid.heightZ = 10;
  double increment = 0.1;
  ReinitStock(grid, increment);
  ASSERT_EQ(grid.countX(), 11);
  ASSERT_EQ(grid.lastNodeX(), 9);
  ASSERT_EQ(grid.lastNodeY(), 20);
  EXPECT_EQ(removedVolume(grid), 0);
  auto heights = grid.heights();
  heights[static_cast<size_t>(grid.index(0, 0))] = 9;     // 1 mm down
  heights[static_cast<size_t>(grid.index(9, 20))] = 7.5;  // 2.5 mm down, the last node
  heights[static_cast<size_t>(grid.index(4, 13))] = 11;   // above the top: nothing removed
  heights[static_cast<size_t>(grid.index(10, 3))] = -50;  // beyond the stock
  EXPECT_DOUBLE_EQ(removedVolume(grid), 3.5 * 0.01);
  // Below the bottom the column is gone, nothing more: a node in the row loop's lanes and one
  // after them.
  heights[static_cast<size_t>(grid.index(2, 1))] = -4;
  heights[static_cast<size_t>(grid.index(2, 20))] = -0.5;
  EXPECT_DOUBLE_EQ(removedVolume(grid), (3.5 + 20) * 0.01);
}

// Every node lowered by its own amount, on a grid whose rows the threads share: one thread and
// three give the same bits, and the sum is the plain one.
TEST(RemovedVolume, TheSameBitsOnAnyThreads) {
  WorkerPool pool(3);  // outlives the grid that uses it
  StockGrid grid;
  grid.lengthX = 30;
  grid.lengthY = 5;
  grid.heightZ = 10;
  double increment = 0.1;
  ReinitStock(grid, increment);
  auto heights = grid.heights();
  double plain = 0;
  for (int32_t i = 0; i <= grid.lastNodeX(); ++i) {
    for (int32_t j = 0; j <= grid.lastNodeY(); ++j) {
      const double drop = 0.001 * ((i * 37 + j * 11) % 17);
      heights[static_cast<size_t>(grid.index(i, j))] = 10 - drop;
      plain += drop;
    }
  }
  const double alone = removedVolume(grid);
  grid.workers = &pool;
  const double shared = removedVolume(grid);
  EXPECT_EQ(std::memcmp(&alone, &shared, sizeof alone), 0);
  EXPECT_NEAR(alone, plain * 0.01, 1e-9);
}

TEST(ResetStockColours, OnlyColoursOfNodesOnTheStock) {
  StockGrid g = freshStock(10, 10, 5, 0.6);
  ASSERT_EQ(g.countX(), 18);  // round(16.67) + 1, the node of index 17 lies beyond the stock
  g.setCell(3, 4, {255, 1.5, 77});
  ResetStockColours(g);
  const StockCell c = g.cell(3, 4);
  EXPECT_EQ(c.colour, kUntouchedColour);
  EXPECT_EQ(c.height, 1.5);
  EXPECT_EQ(c.linePosition, 77);
  EXPECT_EQ(g.cell(17, 17).colour, 0u);
  EXPECT_EQ(g.cell(16, 16).colour, kUntouchedColour);
}

TEST(CropStockToZone, KeepsHeightsAndColoursAndDropsLinePositions) {
  StockGrid g = freshStock(10, 8, 5, 1);
  for (int32_t i = 0; i <= 10; ++i) {
    for (int32_t j = 0; j <= 8; ++j)
      g.setCell(i, j, {uint32_t(i * 100 + j), i + j * 0.5, 9});
  }
  CropStockToZone(g, 2, 3, 6, 7);
  EXPECT_EQ(g.lengthX, 4);
  EXPECT_EQ(g.lengthY, 4);
  EXPECT_EQ(g.heightZ, 5);
  EXPECT_EQ(g.increment, 1);
  ASSERT_EQ(g.countX(), 5);
  ASSERT_EQ(g.countY(), 5);
  for (int32_t i = 0; i < 5; ++i) {
    for (int32_t j = 0; j < 5; ++j) {
      const StockCell c = g.cell(i, j);
      EXPECT_EQ(c.colour, uint32_t((i + 2) * 100 + j + 3));
      EXPECT_EQ(c.height, (i + 2) + (j + 3) * 0.5);
      EXPECT_EQ(c.linePosition, 0);
    }
  }
}

TEST(CropStockToZone, RectangleOffTheNodes) {
  StockGrid g = freshStock(10, 10, 5, 1);
  g.setCell(3, 3, {1, 1, 1});
  g.setCell(6, 3, {2, 2, 2});
  // 2.6 x 1 increments: nodes at 0.4 + 0, 1, 2 (old nodes 0, 1, 2 of x0 = 0.4 round to
  // 0, 1, 2 and then 3: 2.4 -> 2); the cell of index 3 lies beyond the new length.
  CropStockToZone(g, 0.4, 3, 3, 3);
  ASSERT_EQ(g.countX(), 4);  // round(2.6) + 1
  ASSERT_EQ(g.countY(), 1);
  EXPECT_EQ(g.lastNodeX(), 2);
  EXPECT_EQ(g.cell(2, 0).height, 5);
  EXPECT_EQ(g.cell(3, 0).height, 0);
  EXPECT_EQ(g.cell(3, 0).colour, 0u);
}

TEST(CropStockToSelection, OrdersCornersMovesOriginAndStaysOnTheStock) {
  StockState stock;
  stock.grid = freshStock(10, 10, 5, 1);
  stock.grid.setCell(10, 2, {42, 3, 0});
  stock.setup = {{100, 200, 300}, 10, 10, 5, 1};
  CropStockToSelection(stock, 14, 6, 7, 2);  // corners reversed, X beyond the stock
  const Point3& origin = stock.setup.origin;
  EXPECT_EQ(origin.x, 107);
  EXPECT_EQ(origin.y, 202);
  EXPECT_EQ(origin.z, 300);
  EXPECT_EQ(stock.grid.lengthX, 3);
  EXPECT_EQ(stock.grid.lengthY, 4);
  EXPECT_EQ(stock.grid.cell(3, 0).colour, 42u);
  // The set-up holds the cropped size, for the tree, projects and the next re-initialisation.
  EXPECT_EQ(stock.setup.lengthX, 3);
  EXPECT_EQ(stock.setup.lengthY, 4);
}

// The heights of a picture of the grid: '#' material, '.' a cut channel (below 0).
StockGrid picture(const std::vector<std::string>& rows) {
  const auto ny = static_cast<double>(rows.size() - 1);
  const auto nx = static_cast<double>(rows[0].size() - 1);
  StockGrid g = freshStock(nx, ny, 10, 1);
  g.currentCutColour = 7;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      // Row 0 of the picture is the highest Y.
      const auto j = static_cast<int32_t>(rows.size() - 1 - r);
      if (rows[r][c] == '.') g.setCell(static_cast<int32_t>(c), j, {7, -1, 0});
    }
  }
  return g;
}

std::vector<std::string> cleared(const StockGrid& g) {
  std::vector<std::string> rows;
  for (int32_t j = g.countY() - 1; j >= 0; --j) {
    std::string row;
    for (int32_t i = 0; i < g.countX(); ++i) {
      const StockCell c = g.cell(i, j);
      const bool isCleared = c.height == kRemovedBlockHeight && c.colour == kClearedColour;
      row += isCleared ? 'X' : c.height < 0 ? '.' : '#';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(RemoveCutBlock, ClearsThePieceInsideTheChannel) {
  StockGrid g = picture({
      "##########",
      "#........#",
      "#.######.#",
      "#.######.#",
      "#.######.#",
      "#........#",
      "##########",
  });
  RemoveCutBlock(g, 4.2, 3.4);
  EXPECT_EQ(cleared(g), (std::vector<std::string>{
                            "##########",
                            "#........#",
                            "#.XXXXXX.#",
                            "#.XXXXXX.#",
                            "#.XXXXXX.#",
                            "#........#",
                            "##########",
                        }));
}

// The piece is reached round its corners: sweeping each quadrant in straight lines from the
// picked node would leave the arms of a U.
TEST(RemoveCutBlock, ClearsANonConvexPieceWhole) {
  StockGrid g = picture({
      "###########",
      "#.........#",
      "#.##...##.#",
      "#.##...##.#",
      "#.#######.#",
      "#.........#",
      "###########",
  });
  RemoveCutBlock(g, 5, 2);
  EXPECT_EQ(cleared(g), (std::vector<std::string>{
                            "###########",
                            "#.........#",
                            "#.XX...XX.#",
                            "#.XX...XX.#",
                            "#.XXXXXXX.#",
                            "#.........#",
                            "###########",
                        }));
}

TEST(RemoveCutBlock, PieceOnTheStockEdgeLeavesTheRestAlone) {
  StockGrid g = picture({
      "###.####",
      "###.####",
      "....####",
      "########",
  });
  RemoveCutBlock(g, 0, 3);
  EXPECT_EQ(cleared(g), (std::vector<std::string>{
                            "XXX.####",
                            "XXX.####",
                            "....####",
                            "########",
                        }));
}

TEST(RemoveCutBlock, StartBelowZeroIsClearedAndExploredFrom) {
  StockGrid g = picture({
      "#####",
      "#...#",
      "#####",
  });
  RemoveCutBlock(g, 2, 1);
  // The picked channel node touches the material, and the material is all one piece.
  EXPECT_EQ(cleared(g), (std::vector<std::string>{
                            "XXXXX",
                            "X.X.X",
                            "XXXXX",
                        }));
}

TEST(RemoveCutBlock, PickOffTheStockDoesNothing) {
  StockGrid g = picture({"###", "###"});
  RemoveCutBlock(g, -3, 0);
  RemoveCutBlock(g, 1, 9);
  EXPECT_EQ(cleared(g), (std::vector<std::string>{"###", "###"}));
}

}  // namespace
}  // namespace tarvelo
