#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "ports/console_ui.hpp"

namespace tarvelo {
struct Session;
}

namespace tarvelo::cli {

// Set by the SIGINT handler; read at every yield.
extern volatile std::sig_atomic_t interruptRequested;

// The console port of tarvelo-sim: status texts on standard output, a progress bar on a
// terminal (plain periodic lines otherwise) on standard error, and Ctrl-C turned into a
// stop request at the next yield.
class CliUi : public ConsoleUi {
 public:
  CliUi(bool quiet, bool terminal);

  void attach(Session* session) { session_ = session; }
  void showStatus(std::string_view text, int level) override;
  void processEvents() override;
  void progress(int64_t done, int64_t total) override;
  // Clears the bar line before the summary is printed.
  void finishProgress();

  bool interrupted() const { return interrupted_; }
  const std::vector<std::string>& statusTexts() const { return statusTexts_; }

 private:
  using Clock = std::chrono::steady_clock;

  Session* session_ = nullptr;
  bool quiet_;
  bool terminal_;
  bool interrupted_ = false;
  bool barShown_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastShown_ = start_;
  std::vector<std::string> statusTexts_;
};

}  // namespace tarvelo::cli
