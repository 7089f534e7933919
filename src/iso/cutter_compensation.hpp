#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "iso/program_moves.hpp"

namespace tarvelo {

// Cutter radius compensation in the XY plane as RS274NGC defines it (G41 left, G42 right of
// the programmed path, G40 off), with its entry and exit moves. A filter between the
// programmed moves and the machine: it holds a move until the next one shows the corner,
// then hands the compensated moves on. (Draft interface: its author shapes it.)
class CutterCompensation {
 public:
  enum class Side : uint8_t { Left, Right };
  // Hands one compensated move on; false stops the run.
  using Emit = std::function<bool(const ProgramMove&)>;

  explicit CutterCompensation(Emit emit);

  bool active() const;
  // G41/G42 with the tool radius (mm).
  void start(Side side, double radius);
  // One programmed move, from the programmed (uncompensated) position.
  bool add(const ProgramMove& programmed);
  // G40, or anything that needs the tool's real position: hands on what is held.
  bool stop();
  // Why the path cannot be compensated (a concave corner or an arc tighter than the tool),
  // with the line; the caller says it and stops.
  std::optional<std::string> error() const;
};

}  // namespace tarvelo
