#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

#include "app/part_compare.hpp"
#include "app/run_moves.hpp"
#include "ui/g77_window.hpp"
#include "ui/main_window.hpp"
#include "ui/origin_window.hpp"
#include "ui/program_editor_widget.hpp"
#include "ui/qt_text.hpp"
#include "ui/stock_window.hpp"
#include "ui/view_widget.hpp"

// The window as the session's user interface: status, boxes, progress and the views the
// runs ask for.

namespace tarvelo {

namespace {

constexpr int kYieldMs = 15;         // the window answers keys within this during a run
constexpr int kProgressMs = 150;     // status bar updates of a run
constexpr int kSelectionMs = 250;    // the editor follows the run's line this often
constexpr int kLiveRebuildMs = 250;  // the stock follows a run with live update this often

QString shortDuration(double seconds) {
  const auto total = static_cast<long long>(std::llround(std::max(0.0, seconds)));
  return QStringLiteral("%1:%2:%3")
      .arg(total / 3600, 2, 10, QLatin1Char('0'))
      .arg((total / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(total % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

void MainWindow::showStatus(std::string_view text, int /*level*/) {
  panels_[0]->setText(toQt(text));
}

MessageAnswer MainWindow::messageBox(std::string_view text, std::string_view title,
                                     MessageButtons buttons, MessageIcon icon) {
  return dialogs_->message(this, toQt(text), title.empty() ? windowTitle() : toQt(title), buttons,
                           icon);
}

void MainWindow::processEvents() {
  if (yieldClock_.elapsed() < kYieldMs) return;
  yieldClock_.restart();
  if (running_ && selectionClock_.elapsed() >= kSelectionMs) {
    selectionClock_.restart();
    editor_->showSelection();
  }
  QApplication::processEvents();
}

void MainWindow::progress(int64_t done, int64_t total) {
  if (!running_ || total <= 0 || progressClock_.elapsed() < kProgressMs) return;
  progressClock_.restart();
  const double fraction =
      std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
  const double seconds = runClock_.elapsed() / 1000.0;
  const int64_t lines = session_.run.counters.lines;
  const double rate = seconds > 0 ? static_cast<double>(lines) / seconds : 0;
  const double left = fraction > 0 ? seconds * (1 - fraction) / fraction : 0;
  progressBar_->setValue(static_cast<int>(fraction * 1000));
  progressText_->setText(
      toQt(session_.Msg(20708, {std::to_string(lines), std::to_string(std::llround(rate)),
                                toUtf8(shortDuration(left))})));
  progressBar_->show();
  progressText_->show();
}

void MainWindow::repaint() {
  if (view_) view_->update();
}

void MainWindow::showComparisonLegend() {
  const std::vector<LegendEntry> legend =
      session_.display.showComparison ? comparisonLegend(session_.compare, session_.setup.texts)
                                      : std::vector<LegendEntry>{};
  if (legend.empty()) {
    if (legend_) legend_->hide();
    return;
  }
  if (!legend_) {
    // Over the view's corner: the map means nothing without the meaning of its colours.
    legend_ = new QLabel(view_);
    legend_->setObjectName(QStringLiteral("comparisonLegend"));
    legend_->setAttribute(Qt::WA_TransparentForMouseEvents);
    legend_->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(255, 255, 255, 220); color: black; padding: 4px; }"));
    legend_->move(8, 8);
  }
  QString html;
  for (const LegendEntry& e : legend) {
    html += QStringLiteral(
                "<div><span style=\"background:%1\">&nbsp;&nbsp;&nbsp;&nbsp;</span> %2</div>")
                .arg(toQColor(e.colour).name(), toQt(e.text).toHtmlEscaped());
  }
  legend_->setText(html);
  legend_->adjustSize();
  legend_->show();
  legend_->raise();
}

void MainWindow::rebuildStockDisplay(bool coarse) {
  if (!view_) return;
  // During a run with live update the coarse list follows the moves only as often as the eye
  // can: a rebuild after every move would make the run several times slower.
  if (coarse && session_.run.SimulationEnCours && liveRebuildClock_.isValid() &&
      liveRebuildClock_.elapsed() < kLiveRebuildMs) {
    return;
  }
  liveRebuildClock_.start();
  view_->rebuildStock(coarse);
}

void MainWindow::setBusy(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (QApplication::overrideCursor()) {
    QApplication::restoreOverrideCursor();
  }
}

void MainWindow::showProgramOrigin(const Point3& origin) {
  originWindow()->showOrigin(origin);
  originWindow_->refreshFromSession();
}

void MainWindow::showStockOrigin(const Point3& /*origin*/) {
  stockWindow()->fillOrigin();
}

void MainWindow::setCaption(std::string_view caption) {
  setWindowTitle(toQt(caption) + QStringLiteral("[*]"));
}

void MainWindow::showG77Window(bool visible, std::string_view text,
                               std::span<const uint32_t> blockColours) {
  if (!visible && !g77Window_) return;
  g77Window()->update(visible, text, blockColours);
}

}  // namespace tarvelo
