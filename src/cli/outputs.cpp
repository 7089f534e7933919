// After the run: the files it was asked to write, and the summary.

#include <cstdio>
#include <string>

#include "app/session.hpp"
#include "base/atomic_file.hpp"
#include "cli/picture.hpp"
#include "cli/steps.hpp"
#include "mesh/stl_writer.hpp"
#include "stock/stock_stl.hpp"

namespace tarvelo::cli {

namespace {

// The STL and the report are a run's results, made again by running again: each replaces its
// file in one step, without waiting for the disk (which cost a small run half its time).
constexpr FileSync kResultSync = FileSync::Skip;

}  // namespace

int writeOutputs(Session& session, const Options& o, const Report& report,
                 std::optional<PathWriter>& pathWriter, int status) {
  if (pathWriter && !pathWriter->close()) {
    std::fprintf(stderr, "tarvelo-sim: cannot write %s\n", o.path.c_str());
    if (status == kCompleted) status = kBadInput;
  }
  if (!o.stl.empty()) {
    const StlWriteResult written = WriteStockStl(
        o.stl, session.stock.grid, o.stlBinary ? StlFormat::Binary : StlFormat::Ascii, kResultSync);
    if (!written.ok) {
      std::fprintf(stderr, "tarvelo-sim: cannot write %s: %s\n", o.stl.c_str(),
                   written.error.c_str());
      if (status == kCompleted) status = kBadInput;
    }
  }
  if (!o.picture.empty()) {
    const PictureView side = o.pictureView == "top"     ? PictureView::Top
                             : o.pictureView == "front" ? PictureView::Front
                             : o.pictureView == "right" ? PictureView::Right
                                                        : PictureView::Iso;
    const std::string why = writePicture(session, o.picture, side, o.pictureWidth, o.pictureHeight);
    if (!why.empty()) {
      std::fprintf(stderr, "tarvelo-sim: cannot write picture %s: %s\n", o.picture.c_str(),
                   why.c_str());
      if (status == kCompleted) status = kBadInput;
    }
  }
  if (!o.report.empty()) {
    std::string why;
    if (!writeFileAtomically(o.report, reportJson(report), &why, kResultSync)) {
      std::fprintf(stderr, "tarvelo-sim: cannot write report %s: %s\n", o.report.c_str(),
                   why.c_str());
      if (status == kCompleted) status = kBadInput;
    }
  }
  if (!o.quiet) std::fputs(reportSummary(report).c_str(), stdout);
  return status;
}

}  // namespace tarvelo::cli
