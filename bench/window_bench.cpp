// The desktop application as a user meets it: the start-up to the first frame, opening a
// 200 000-line program, and a run of it from the editor inside the window (yields, progress,
// editor) beside the same run in the core alone. Needs an X display: `make bench` runs it on a
// virtual one. Prints one line per figure, the best of three.

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "app/editor_services.hpp"
#include "app/run_loop.hpp"
#include "app/session.hpp"
#include "app/situation.hpp"
#include "ports/memory_ports.hpp"
#include "ui/gl_support.hpp"
#include "ui/main_window.hpp"
#include "ui/qt_text.hpp"
#include "ui/view_widget.hpp"

namespace fs = std::filesystem;
using namespace tarvelo;

namespace {

constexpr int kLines = 200000;
const fs::path kExamples = fs::path(TARVELO_SOURCE_DIR) / "examples";

double best(int repeats, const std::function<void()>& prepare, const std::function<void()>& work) {
  double fastest = 1e300;
  for (int i = 0; i < repeats; ++i) {
    prepare();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    fastest = std::min(fastest, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return fastest;
}

fs::path writeProgram(const QTemporaryDir& dir) {
  const fs::path path = toPath(dir.filePath(QStringLiteral("big.nc")));
  std::ofstream out(path, std::ios::binary);
  out << "%\r\nT1 M6\r\nG0 X0 Y0 Z5\r\n";
  char line[96];
  for (int i = 1; i <= kLines; ++i) {
    std::snprintf(line, sizeof line, "N%d G1 X%.3f Y%.3f Z-1.5 F800\r\n", i, (i % 1000) * 0.05,
                  (i / 1000) * 0.1);
    out << line;
  }
  out << "M30\r\n";
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  setDefaultSurfaceFormat();
  QApplication application(argc, argv);
  QTemporaryDir dir;
  const fs::path program = writeProgram(dir);
  StartUpOptions options;
  options.situation = toPath(dir.filePath(QStringLiteral("Base.dat")));
  fs::copy_file(kExamples / "Base.dat", options.situation);
  options.settingsFile = toPath(dir.filePath(QStringLiteral("settings.ini")));

  std::unique_ptr<MainWindow> window;
  const double startUp = best(
      3, [&] { window.reset(); },
      [&] {
        window = std::make_unique<MainWindow>();
        window->show();
        window->startUp(options);
        (void)QTest::qWaitForWindowExposed(window.get());
        window->view()->grabFramebuffer();
      });
  std::printf("start-up to the first frame         %8.1f ms\n", startUp);

  const double open = best(
      3, [] {}, [&] { window->openDocument(toQt(program)); });
  std::printf("open a %d-line program          %8.1f ms\n", kLines, open);

  const double inWindow = best(
      3, [] {}, [&] { window->runCommand("Simulation_richtext"); });
  std::printf("run it from the editor, in the window %6.1f ms\n", inWindow);

  RecordingUi ui;
  Session core(ui);
  MemoryEditor editor;
  loadSituationAtStartUp(core, options.situation);
  openProgram(core.run, core.tree, core.setup.texts, editor, program);
  const double alone = best(
      3, [] {}, [&] { runEditorCommand(core, editor); });
  std::printf("the same run in the core alone      %8.1f ms (the window adds %.0f %%)\n", alone,
              100.0 * (inWindow - alone) / alone);
  window.reset();
  return 0;
}
