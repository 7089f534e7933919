#pragma once

#include "app/session_parts.hpp"
#include "base/point3.hpp"
#include "config/configuration.hpp"
#include "stock/stock_setup.hpp"
#include "tools/magazine.hpp"

namespace tarvelo {

struct Session;

// What the 3-D view draws, read-only: the drawing layer sees the session through this and
// nothing else, so drawing never changes the model nor runs a command. What builds the model
// (the stock, the part) is the commands' work, done before the view is asked to draw.
struct ViewModel {
  const Configuration& config;  // background, transparency, lights, axes length
  const StockState& stock;      // the grid and its origin
  const DisplayState& display;  // the view, the drawn path
  const RunOptions& options;    // what the run records (path, envelope)
  const PartModel& part;
  const Magazine& magazine;  // the mounted tool and holder
  const PartCompareResult& compare;
  const Point3& toolPosition;  // where the mounted tool stands
};

ViewModel viewModelOf(const Session& session);

}  // namespace tarvelo
