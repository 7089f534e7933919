/*
 * The console port records every non-empty status text, draws progress on standard error and turns
 * the interrupt flag into a stop request for the attached session. showStatus erases a drawn bar
 * before a non-empty text so the two do not share a line, and finishProgress clears a bar still on
 * screen. Progress is redrawn at most every 200 ms on a terminal and every 5 s otherwise.
 * processEvents and the line and move counts need attach to have supplied a session.
 */
#include "cli/cli_ui.hpp"

#include <cstdio>

#include "app/run_checks.hpp"
#include "app/session.hpp"

namespace tarvelo::cli {

volatile std::sig_atomic_t interruptRequested = 0;

CliUi::CliUi(bool quiet, bool terminal) : quiet_(quiet), terminal_(terminal) {
  // The base class has its own quiet flag, and both are set.
  this->quiet = quiet;
}

void CliUi::showStatus(std::string_view text, int level) {
  if (!text.empty()) statusTexts_.emplace_back(text);
  if (barShown_ && !text.empty() && !quiet_) {
    std::fputs("\r\033[K", stderr);
    barShown_ = false;
  }
  ConsoleUi::showStatus(text, level);
}

void CliUi::processEvents() {
  // interrupted_ sends the stop request once, even though interruptRequested stays set.
  if (interruptRequested && session_ && !interrupted_) {
    interrupted_ = true;
    session_->run.StopDemande = true;
  }
  // A time limit must reach a line that never ends (a G77 range repeated without end).
  if (session_) runLimitReached(session_->run, session_->channel(), false);
}

void CliUi::progress(int64_t done, int64_t total) {
  if (quiet_) return;
  const auto now = Clock::now();
  const auto interval = terminal_ ? std::chrono::milliseconds(200) : std::chrono::seconds(5);
  if (now - lastShown_ < interval) return;
  lastShown_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // With no total known, the fraction stays 0 and the estimate shows "--:--".
  const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0;
  const long long lines = session_ ? session_->run.counters.lines : 0;
  const long long moves = session_ ? session_->run.counters.moves : 0;
  const double movesPerSecond = seconds > 0 ? moves / seconds : 0;
  // After 30 s at a fraction of 0.25, 90 s are left, shown as 01:30.
  const long long left =
      fraction > 0.001 ? static_cast<long long>(seconds * (1 - fraction) / fraction) : -1;
  char eta[32] = "--:--";
  if (left >= 0) std::snprintf(eta, sizeof eta, "%02lld:%02lld", left / 60, left % 60);
  if (terminal_) {
    const int width = 30;
    const int filled = static_cast<int>(fraction * width);
    // At a fraction of 0.5, 15 of the 30 '#' are printed, then 15 blanks pad the bar.
    std::fprintf(stderr, "\r\033[K[%.*s%*s] %3d%%  %lld lines  %.0f moves/s  %s left", filled,
                 "##############################", width - filled, "",
                 static_cast<int>(fraction * 100), lines, movesPerSecond, eta);
    barShown_ = true;
  } else {
    std::fprintf(stderr, "progress %d%%: %lld lines, %.0f moves/s, %s left\n",
                 static_cast<int>(fraction * 100), lines, movesPerSecond, eta);
  }
  std::fflush(stderr);
}

void CliUi::finishProgress() {
  if (barShown_) std::fputs("\r\033[K", stderr);
  barShown_ = false;
}

}  // namespace tarvelo::cli
