#pragma once

// The exact engine's cases, one a kind of move and tool shape, each its own file. Called once
// a move; each returns the collision length (0 without collision).

#include "base/text_table.hpp"
#include "stock/exact_removal.hpp"
#include "stock/exact_removal_footprint.hpp"
#include "stock/stock_grid.hpp"
#include "tools/tool_profile.hpp"

namespace tarvelo::exact_engine {

// Any tool standing at (cx, cy) with its reference point at z0 (exact_removal_pose.cpp): the
// plunge, and the start pose of a vertical move upwards (startOnly).
double pose(StockGrid& grid, const ToolProfile& tool, double cx, double cy, double z0,
            bool collision, bool startOnly);
// A level move of a tool other than the ball (exact_removal_pose.cpp).
double levelMove(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision);
// The ball on any non-vertical move (exact_removal_ball.cpp); fromRest: the move starts where
// the tool rests.
double ballMove(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision,
                bool fromRest);
// Inclined moves of the flat end, the cone and the drill (exact_removal_inclined.cpp).
double flatInclined(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision);
double coneSweep(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision);
// Inclined moves of the torus (exact_removal_torus.cpp).
double torusInclined(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision,
                     const RemovalMessageSink& onMessage, const TextTable& texts);

}  // namespace tarvelo::exact_engine
