// The program editor under a large program: loading it, and the runs from the editor, on the
// widget and on the in-memory editor, whose difference is the editor's share of a run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <cstdio>
#include <memory>
#include <string>

#include "app/session.hpp"
#include "app/simple_run.hpp"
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

// The first port call after a user's edit counts the port's text and lines again.
void BM_FirstCallAfterAnEdit(benchmark::State& state) {
  ProgramEditorWidget& widget = shownWidget();
  widget.setText(crlfProgram());
  for (auto _ : state) {
    state.PauseTiming();
    QTextCursor cursor(widget.document());
    cursor.insertText(QStringLiteral(" "));
    state.ResumeTiming();
    benchmark::DoNotOptimize(widget.length());
  }
}
BENCHMARK(BM_FirstCallAfterAnEdit)->Unit(benchmark::kMillisecond)->Iterations(5);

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

// Colouring every line, the widget's way (formats kept per line, drawn when shown) against
// character formats stored in the document, with undo switched off around each change as it
// must be (which also empties the user's undo history).
void BM_ColourLinesWidget(benchmark::State& state) {
  ProgramEditorWidget& widget = shownWidget();
  widget.setText(lfProgram());
  const int32_t lineLength = widget.length() / kLines;
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i) {
      widget.setSelection(i * lineLength, lineLength);
      widget.setSelectionColor(uint32_t(i));
    }
    widget.showSelection();
    widget.repaint();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLines);
}
BENCHMARK(BM_ColourLinesWidget)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ColourLinesDocumentFormats(benchmark::State& state) {
  QPlainTextEdit edit;
  edit.resize(600, 800);
  edit.show();
  edit.setPlainText(QString::fromStdString(lfProgram()));
  QCoreApplication::processEvents();
  const int lines = int(state.range(0));
  const int lineLength = int(edit.document()->characterCount() - 1) / kLines;
  for (auto _ : state) {
    QTextCursor cursor(edit.document());
    for (int i = 0; i < lines; ++i) {
      cursor.setPosition(i * lineLength);
      cursor.setPosition((i + 1) * lineLength, QTextCursor::KeepAnchor);
      QTextCharFormat format;
      format.setForeground(toQColor(uint32_t(i)));
      edit.document()->setUndoRedoEnabled(false);
      cursor.mergeCharFormat(format);
      edit.document()->setUndoRedoEnabled(true);
    }
    edit.repaint();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * lines);
}
BENCHMARK(BM_ColourLinesDocumentFormats)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(2000)
    ->Arg(20000);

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
