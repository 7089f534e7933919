// The program editor under a large program: loading it, and the runs from the editor, on the
// widget and on the in-memory editor, whose difference is the editor's share of a run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>

#include <cstdio>
#include <memory>
#include <string>

#include "app/run_loop.hpp"
#include "app/session.hpp"
#include "ports/memory_ports.hpp"
#include "ui/program_editor_widget.hpp"
#include "ui/qt_text.hpp"

namespace tarvelo {
namespace {

constexpr int kLines = 200000;

std::string program(const char* lineBreak) {
  std::string text;
  text.reserve(kLines * 40);
  char line[96];
  for (int i = 1; i <= kLines; ++i) {
    std::snprintf(line, sizeof line, "N%d G1 X%.3f Y%.3f Z-1.5 F800%s", i, (i % 1000) * 0.123,
                  (i / 1000) * 0.456, lineBreak);
    text += line;
  }
  return text;
}

const std::string& crlfProgram() {
  static const std::string text = program("\r\n");
  return text;
}
const std::string& lfProgram() {
  static const std::string text = program("\n");
  return text;
}

// The window's yield: pending events are processed at every line or move, as in the
// application, so the editor's repaints during a run are counted.
class YieldingUi : public RecordingUi {
 public:
  void processEvents() override { QCoreApplication::processEvents(); }
};

// The other way of colouring lines: character formats stored in the document, applied as
// the run goes (undo switched off around them, as it must be, which empties the undo
// history). Positions are the document's, so only for a program with one-character breaks.
class DocumentFormatEditor : public ProgramEditor {
 public:
  explicit DocumentFormatEditor(ProgramEditorWidget& widget) : widget_(widget) {}
  std::string text() const override { return widget_.text(); }
  void setText(std::string_view utf8) override { widget_.setText(utf8); }
  int32_t length() const override { return widget_.length(); }
  char16_t charAt(int32_t position) const override { return widget_.charAt(position); }
  int32_t selectionStart() const override { return widget_.selectionStart(); }
  int32_t selectionLength() const override { return widget_.selectionLength(); }
  void setSelection(int32_t start, int32_t length) override { widget_.setSelection(start, length); }
  std::string selectedText() const override { return widget_.selectedText(); }
  void setSelectionColor(uint32_t colour) override {
    QTextCursor cursor(widget_.document());
    cursor.setPosition(selectionStart());
    cursor.setPosition(selectionStart() + selectionLength(), QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(toQColor(colour));
    widget_.document()->setUndoRedoEnabled(false);
    cursor.mergeCharFormat(format);
    widget_.document()->setUndoRedoEnabled(true);
  }
  void setSelectionUnderline(bool on) override { widget_.setSelectionUnderline(on); }
  void setSelectionBold(bool on) override { widget_.setSelectionBold(on); }
  bool selectionBullet() const override { return widget_.selectionBullet(); }
  void setSelectionBullet(bool on) override { widget_.setSelectionBullet(on); }

 private:
  ProgramEditorWidget& widget_;
};

ProgramEditorWidget& shownWidget() {
  static ProgramEditorWidget* widget = [] {
    auto* w = new ProgramEditorWidget;
    w->resize(600, 800);
    w->show();
    QCoreApplication::processEvents();
    return w;
  }();
  return *widget;
}

void BM_SetTextMemory(benchmark::State& state) {
  const std::string& text = crlfProgram();
  for (auto _ : state) {
    MemoryEditor editor(text);
    benchmark::DoNotOptimize(editor.length());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SetTextMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SetTextWidget(benchmark::State& state) {
  const std::string& text = crlfProgram();
  ProgramEditorWidget& widget = shownWidget();
  for (auto _ : state) {
    widget.setText(text);
    // The first paint lays out the visible lines.
    widget.repaint();
    benchmark::DoNotOptimize(widget.length());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SetTextWidget)->Unit(benchmark::kMillisecond)->Iterations(3);

void runProgram(benchmark::State& state, ProgramEditor& editor, const std::string& text) {
  for (auto _ : state) {
    state.PauseTiming();
    editor.setText(text);
    YieldingUi ui;
    Session session(ui);
    state.ResumeTiming();
    int32_t position = 0;
    Simuler_Programme(session, editor, position, false);
    if (auto* widget = dynamic_cast<ProgramEditorWidget*>(&editor)) {
      widget->showSelection();
      widget->repaint();
    }
    benchmark::DoNotOptimize(position);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}

void BM_RunMemory(benchmark::State& state) {
  MemoryEditor editor;
  runProgram(state, editor, crlfProgram());
}
BENCHMARK(BM_RunMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RunWidget(benchmark::State& state) {
  runProgram(state, shownWidget(), crlfProgram());
}
BENCHMARK(BM_RunWidget)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RunWidgetLf(benchmark::State& state) {
  runProgram(state, shownWidget(), lfProgram());
}
BENCHMARK(BM_RunWidgetLf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RunWidgetDocumentFormats(benchmark::State& state) {
  DocumentFormatEditor editor(shownWidget());
  runProgram(state, editor, lfProgram());
}
BENCHMARK(BM_RunWidgetDocumentFormats)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tarvelo

int main(int argc, char** argv) {
  // A QPlainTextEdit needs no GL: the offscreen platform serves without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
