#pragma once

// A readable trace of a run of the full interpreter, for the golden files of
// tests/data/interp: lines executed, moves (the chords of an arc folded), status texts and
// boxes in the order they happened, then the state the run left.

#include <string>
#include <vector>

#include "app/session.hpp"
#include "app/session_machine.hpp"
#include "ports/memory_ports.hpp"

namespace tarvelo::testing {

class TraceUi : public RecordingUi {
 public:
  void attach(Session& session);
  void showStatus(std::string_view text, int level) override;
  MessageAnswer messageBox(std::string_view text, std::string_view title, MessageButtons buttons,
                           MessageIcon icon) override;

  void note(std::string line);
  // The trace so far, then the state of the session.
  std::vector<std::string> finish(const Session& session, bool result);

 private:
  void flushMoves();

  std::vector<MoveRecord> moves_;
  size_t flushed_ = 0;
  std::vector<std::string> lines_;
};

// Six decimals at most, "-0" written "0".
std::string num(double value);

}  // namespace tarvelo::testing
