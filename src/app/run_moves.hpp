#pragma once

#include <cstdint>
#include <string_view>

#include "base/point3.hpp"

namespace tarvelo {

struct Session;
struct RunState;
struct DisplayState;
struct InterpreterState;
struct Magazine;
class UiPort;

// The moves, tool changes and origin of a run as they reach the session: the stock is cut,
// collisions hang under the file's events, the drawn path and the tool's points follow.

// One straight move from start to end (program coordinates) with the mounted tool: the
// removal of the current mode (see cutStraightMove), then each collision hangs a node under
// "Event_" + CleFichier and a holder collision says so in the status panel; then the view
// follows when live update is on, and pending user events run.
void Execute_Deplacement_Lineaire(Session& session, const Point3& start, const Point3& end,
                                  int32_t linePosition, int32_t lineNumber, bool rapid);
// A straight move of a NUM run for the exported path (nothing when no one listens).
void notePathMove(const RunState& run, const Magazine& magazine, const Point3& from,
                  const Point3& to, bool rapid, double feed, int32_t lineNumber,
                  int32_t linePosition);
// PointPrecedent := PointCourant; the point joins the drawn path; PointCourant := point.
void Noter_Point(RunState& run, DisplayState& display, double x, double y, double z);
// A program set its origin: the boxes of the program-origin window take it, and it is shown.
void showProgramOrigin(DisplayState& display, UiPort& ui, const Point3& origin);
// The program-origin window's box `box` (0 X, 1 Y, 2 Z, 3 ED) was typed: the box keeps the
// text as typed, X, Y and Z also set the program origin, and the view is repainted.
void programOriginTyped(DisplayState& display, InterpreterState& interp, UiPort& ui, int box,
                        std::string_view text);

// A tool change of a run over a whole program: mounts T, lists it in the run's tool changes
// with its time and, when `inTree`, hangs it under the file's node and builds the holder
// sections. False when refused (the status panel says so).
bool runToolChange(Session& session, int32_t T, std::string_view block, int32_t lineNumber,
                   bool inTree);

// Back to the start of a program: the simple reader's motion code, the drawn path, the
// machine's position unknown again.
void RAZ_Interpreteur(InterpreterState& interp, DisplayState& display, UiPort& ui);

}  // namespace tarvelo
