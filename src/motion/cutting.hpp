#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/point3.hpp"

namespace tarvelo {

// One point of the drawn tool path: position, then the colour of the segment in 0..1.
struct PathPoint {
  double x = 0, y = 0, z = 0, r = 0, g = 0, b = 0;
};

// One straight move handed to the linear-move executor, as recorded for tests and traces.
struct MoveRecord {
  Point3 start;
  Point3 end;
  int32_t linePosition = 0;
  int32_t lineNumber = 0;
  bool rapid = false;
};

// What an executed block recorded in the event list or did that the run follows up, and the
// kind of a collision a straight move met. The values are those the event list and the tree
// keep.
enum class EventKind : int16_t {
  None = 0,
  RapidThroughMaterial = 1,  // the tool met material in a rapid move
  HolderCollision = 2,       // the holder met material, in a straight move or a chord of an arc
  Assignment = 4,            // an L variable was assigned
  ProgramStop = 5,           // M0
  Jump = 6,                  // G79 jumped
  ToolChange = 7,            // a tool word or M6 (listed with the tool changes, not the events)
};

// A collision met by a straight move, kept for reports of the run.
struct RunEvent {
  EventKind kind = EventKind::RapidThroughMaterial;
  int32_t lineNumber = 0;
  int32_t linePosition = 0;
  int16_t section = 0;  // the holder section from 1; 0 for the tool
  std::string text;     // as its tree node shows it
  Point3 position;      // end of the move, program coordinates
  double depth = 0;     // the collision length
  std::string block;    // the program line that made the move
};

// The collisions of the straight moves: counted over the session, listed per run.
struct CollisionLog {
  int64_t tool = 0;
  int64_t holder = 0;
  std::vector<RunEvent> events;
};

}  // namespace tarvelo
