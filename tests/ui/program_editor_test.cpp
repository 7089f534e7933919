/*
 * Holds ProgramEditorWidget against MemoryEditor through the ProgramEditor port: on the same text,
 * every call must answer alike. That covers character reads out of range, clamped selections, the
 * text they select, formats and line bullets. The remaining tests drive the widget as a user does.
 * Margin clicks toggle bullets, and setText resets formats, bullets, selection and undo. A
 * simulation run colours lines without marking the document modified or adding undo steps.
 * Renumbering rewrites the text and keeps a bullet on its line, and a double click moves the
 * port's selection to the caret and emits lineDoubleClicked.
 */
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <string>
#include <vector>

#include "app/editor_services.hpp"
#include "app/run_loop.hpp"
#include "app/session.hpp"
#include "app/simple_run.hpp"
#include "ports/memory_ports.hpp"
#include "ui/program_editor_widget.hpp"

using namespace tarvelo;

namespace {

// Line starts of a text as the port counts them.
std::vector<int32_t> lineStarts(const MemoryEditor& editor) {
  // Position 0 always starts a line. Each LF, and each CR not followed by LF, starts a new line
  // just after it, so CRLF counts once: "a\r\nb" gives 0 and 3.
  std::vector<int32_t> starts{0};
  for (int32_t i = 0; i < editor.length(); ++i) {
    const char16_t c = editor.charAt(i);
    if (c == u'\n' || (c == u'\r' && editor.charAt(i + 1) != u'\n')) starts.push_back(i + 1);
  }
  return starts;
}

// Compares colour, underline and bold at every character; bullets are per line and are checked
// separately.
void compareFormats(const MemoryEditor& memory, const ProgramEditorWidget& widget) {
  for (int32_t i = 0; i < memory.length(); ++i) {
    QCOMPARE(widget.formatAt(i).colour, memory.formatAt(i).colour);
    QCOMPARE(widget.formatAt(i).underline, memory.formatAt(i).underline);
    QCOMPARE(widget.formatAt(i).bold, memory.formatAt(i).bold);
  }
}

// A session whose runs may mount tool 1.
struct RunSession {
  // The situation is marked loaded and three tool slots are filled, with only slot 1 given a flat
  // type, diameter 10 and colour 255, so a T1 change mounts a usable tool.
  RunSession() {
    session.run.SituationChargee = true;
    session.magazine.tools.assign(3, ToolRecord{});
    session.magazine.tools[1].Type = kToolFlat;
    session.magazine.tools[1].Diametre = 10;
    session.magazine.tools[1].Couleur = 255;
  }
  // Declared before session so it is built first: the session is constructed with it.
  RecordingUi ui;
  Session session{ui};
};

}  // namespace

class ProgramEditorTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void portCallsMatchTheMemoryEditor_data();
  void portCallsMatchTheMemoryEditor();
  void marginClickTogglesTheLineBullet();
  void setTextDropsFormatsAndBulletsAndIsNoEdit();
  void runColoursLinesWithoutTouchingUndoOrModified();
  void renumberingRewritesTheText();
  void doubleClickPutsTheCaretAndSignals();
};

void ProgramEditorTest::portCallsMatchTheMemoryEditor_data() {
  QTest::addColumn<QString>("text");
  QTest::newRow("crlf") << QStringLiteral("N1 G1 X1\r\nN2 G0 Y2\r\n");
  QTest::newRow("lf, empty lines") << QStringLiteral("a\nbc\n\n\nd");
  QTest::newRow("cr") << QStringLiteral("a\rbc\r\rd\r");
  QTest::newRow("mixed") << QStringLiteral("a\r\nb\nc\rd\n\re\r\n");
  // Includes a character outside the 16-bit range, which takes two UTF-16 units in both editors.
  QTest::newRow("non-ascii") << QStringLiteral(u"G1 X\u00e9\r\n(\u20ac \U0001F600)\r\n\u00df");
  QTest::newRow("no break") << QStringLiteral("G1 X5");
  QTest::newRow("empty") << QString();
  QTest::newRow("only breaks") << QStringLiteral("\r\n\r\n\n");
}

// Every port call on the widget answers as on the in-memory editor.
void ProgramEditorTest::portCallsMatchTheMemoryEditor() {
  QFETCH(QString, text);
  // Both editors load the same UTF-8 bytes.
  const std::string utf8 = text.toStdString();
  MemoryEditor memory(utf8);
  ProgramEditorWidget widget;
  widget.setText(utf8);

  QCOMPARE(widget.text(), memory.text());
  QCOMPARE(widget.length(), memory.length());
  const int32_t n = memory.length();
  // Reads two positions beyond each end, so out-of-range answers must match too.
  for (int32_t i = -2; i <= n + 2; ++i)
    QCOMPARE(widget.charAt(i), memory.charAt(i));

  // Selections, clamped alike, and their texts across line breaks.
  const std::vector<std::pair<int32_t, int32_t>> selections = {
      {-5, 3}, {0, -1}, {0, n}, {0, n + 10}, {n, 5}, {n + 3, 0}, {1, 2}, {2, n}, {n - 1, 1}};
  for (const auto& [start, length] : selections) {
    memory.setSelection(start, length);
    widget.setSelection(start, length);
    QCOMPARE(widget.selectionStart(), memory.selectionStart());
    QCOMPARE(widget.selectionLength(), memory.selectionLength());
    QCOMPARE(widget.selectedText(), memory.selectedText());
  }
  // At every position, Selectionner_Ligne must pick the same line on both. Every selection that
  // fits from that position is then compared too, so all substrings are covered.
  for (int32_t i = 0; i <= n; ++i) {
    Selectionner_Ligne(memory, i);
    Selectionner_Ligne(widget, i);
    QCOMPARE(widget.selectionStart(), memory.selectionStart());
    QCOMPARE(widget.selectionLength(), memory.selectionLength());
    QCOMPARE(widget.selectedText(), memory.selectedText());
    for (int32_t length = 0; i + length <= n; ++length) {
      memory.setSelection(i, length);
      widget.setSelection(i, length);
      QCOMPARE(widget.selectedText(), memory.selectedText());
    }
  }

  // Formats land on the same characters, overlapping and across breaks.
  const auto format = [&](int32_t start, int32_t length, auto&& apply) {
    memory.setSelection(start, length);
    widget.setSelection(start, length);
    apply(static_cast<ProgramEditor&>(memory));
    apply(static_cast<ProgramEditor&>(widget));
  };
  format(0, n, [](ProgramEditor& e) { e.setSelectionColor(255); });
  format(1, 4, [](ProgramEditor& e) { e.setSelectionColor(65280); });
  format(2, 5, [](ProgramEditor& e) { e.setSelectionUnderline(true); });
  // Runs from n / 2 for n characters, past the end, so clamping applies to formats as well.
  format(n / 2, n, [](ProgramEditor& e) { e.setSelectionBold(true); });
  format(3, 2, [](ProgramEditor& e) { e.setSelectionColor(0); });
  format(0, 3, [](ProgramEditor& e) { e.setSelectionUnderline(false); });
  compareFormats(memory, widget);

  // Bullets set on whole lines read back at the start of every line.
  const std::vector<int32_t> starts = lineStarts(memory);
  // Every other line, starting with the first, gets a bullet over its whole length; the last line
  // runs to n.
  for (size_t line = 0; line < starts.size(); line += 2) {
    const int32_t end = line + 1 < starts.size() ? starts[line + 1] : n;
    format(starts[line], end - starts[line], [](ProgramEditor& e) { e.setSelectionBullet(true); });
  }
  // An empty selection at each line start reads that line's bullet, on lines with a bullet and
  // lines without.
  for (const int32_t start : starts) {
    memory.setSelection(start, 0);
    widget.setSelection(start, 0);
    QCOMPARE(widget.selectionBullet(), memory.selectionBullet());
  }
}

void ProgramEditorTest::marginClickTogglesTheLineBullet() {
  ProgramEditorWidget editor;
  editor.resize(400, 300);
  editor.setText("G1 X1\r\nG1 X2\r\nG1 X3\r\nG1 X4\r\n");
  editor.show();
  QVERIFY(QTest::qWaitForWindowExposed(&editor));
  // Finds the line's y from its cursor rectangle and clicks at x 5 in the bullet margin.
  const auto clickLine = [&](int line) {
    QTextCursor cursor(editor.document()->findBlockByNumber(line));
    const int y = editor.cursorRect(cursor).center().y();
    QTest::mouseClick(editor.bulletMargin(), Qt::LeftButton, {}, QPoint(5, y));
  };
  const auto bulletOnLine = [&](int line) {
    // Each "G1 Xk\r\n" line is 7 characters, so line k starts at k * 7.
    editor.setSelection(line * 7, 0);
    return editor.selectionBullet();
  };
  clickLine(2);
  QVERIFY(bulletOnLine(2));
  QVERIFY(!bulletOnLine(1));
  QVERIFY(!bulletOnLine(3));
  clickLine(0);
  QVERIFY(bulletOnLine(0));
  clickLine(2);
  QVERIFY(!bulletOnLine(2));
  QVERIFY(bulletOnLine(0));
  // Bullets are no edit: the document stays unmodified.
  QVERIFY(!editor.document()->isModified());
}

void ProgramEditorTest::setTextDropsFormatsAndBulletsAndIsNoEdit() {
  ProgramEditorWidget editor;
  editor.setText("G1 X1\nG1 X2\n");
  editor.setSelection(0, 12);
  editor.setSelectionColor(255);
  editor.setSelectionBold(true);
  editor.setSelectionBullet(true);
  QTest::keyClicks(&editor, "N5 ");
  QVERIFY(editor.document()->isModified());

  // setText must leave the document unmodified with no undo history, no colour, bold or bullet on
  // any character, and the selection at 0 with length 0.
  editor.setText("G0 Z5\nG1 X2\n");
  QVERIFY(!editor.document()->isModified());
  QVERIFY(!editor.document()->isUndoAvailable());
  QCOMPARE(editor.text(), std::string("G0 Z5\nG1 X2\n"));
  for (int32_t i = 0; i < editor.length(); ++i) {
    QCOMPARE(editor.formatAt(i).colour, 0u);
    QVERIFY(!editor.formatAt(i).bold);
    QVERIFY(!editor.formatAt(i).bullet);
  }
  QCOMPARE(editor.selectionStart(), 0);
  QCOMPARE(editor.selectionLength(), 0);
}

// The colours of a run are the in-memory editor's; the document stays unmodified and the
// user's own edit is still the only thing undo takes back.
void ProgramEditorTest::runColoursLinesWithoutTouchingUndoOrModified() {
  const std::string program = "%\r\nG0 X1 Y2 Z3\r\nG1 X5 (FIN)\r\nT1 M6\r\nG1 X7\r\nG1 Y1\r\n";
  RunSession forMemory;
  MemoryEditor memory(program);
  int32_t memoryPosition = 0;
  // The reference run on the in-memory editor, from position 0.
  QVERIFY(Simuler_Programme(forMemory.session, memory, memoryPosition, false));

  ProgramEditorWidget widget;
  widget.resize(400, 300);
  widget.setText(program);
  widget.show();
  QVERIFY(QTest::qWaitForWindowExposed(&widget));
  // Types a blank at the line's end and removes it, leaving two undo steps, then clears the
  // modified flag.
  QTest::keyClick(&widget, Qt::Key_End);
  QTest::keyClicks(&widget, " ");
  QVERIFY(widget.document()->isModified());
  QTest::keyClick(&widget, Qt::Key_Backspace);
  widget.document()->setModified(false);
  QVERIFY(widget.document()->isUndoAvailable());

  RunSession forWidget;
  // The run starts at the top, as the in-memory run did.
  widget.setSelection(0, 0);
  int32_t widgetPosition = 0;
  QVERIFY(Simuler_Programme(forWidget.session, widget, widgetPosition, false));
  // Both runs must end at the same position and selection, with the same formats and the same
  // current point.
  QCOMPARE(widgetPosition, memoryPosition);
  QCOMPARE(widget.selectionStart(), memory.selectionStart());
  compareFormats(memory, widget);
  QCOMPARE(forWidget.session.run.PointCourant, forMemory.session.run.PointCourant);

  widget.showSelection();
  // showSelection moves the visible caret to the port's selection; the run left it at the
  // document's last position, characterCount() - 1.
  QCOMPARE(widget.textCursor().position(), widget.document()->characterCount() - 1);
  // The first line is drawn in its colour (255, red).
  const QRect firstLine = widget.cursorRect(QTextCursor(widget.document()->firstBlock()));
  // Drawing the colours is no edit: the port's text and lines are not counted again.
  QSignalSpy edits(widget.document(), &QTextDocument::contentsChange);
  const QImage image = widget.viewport()->grab().toImage();
  QCOMPARE(edits.count(), 0);
  bool red = false;
  // Scans the first 40 pixel columns of the first line's rectangle for a clearly red pixel.
  for (int x = 0; x < 40 && !red; ++x) {
    for (int y = firstLine.top(); y <= firstLine.bottom() && !red; ++y) {
      const QColor c = image.pixelColor(x, y);
      red = c.red() > 150 && c.green() < 90 && c.blue() < 90;
    }
  }
  QVERIFY(red);
  QVERIFY(!widget.document()->isModified());
  // Undo takes back the typed blank and its removal, nothing else, and the colours stay.
  widget.document()->undo();
  widget.document()->undo();
  QVERIFY(!widget.document()->isUndoAvailable());
  QCOMPARE(widget.text(), program);
  // After the undos the text is the original and the run's colours are still there.
  compareFormats(memory, widget);
}

void ProgramEditorTest::renumberingRewritesTheText() {
  RecordingUi ui;
  Session session{ui};
  ProgramEditorWidget editor;
  editor.setText("N10 G1 X5\r\n(COMMENT)\r\n\r\nNOTE\nN30 M30");
  // Position 11 is on the comment line: "N10 G1 X5" is 9 characters plus CRLF.
  editor.setSelection(11, 1);  // a breakpoint on the comment line stays there
  editor.setSelectionBullet(true);
  QVERIFY(Renumeroter(session.run, session.ui, editor));
  // Every line gets N1 onward in order, empty lines included. A leading N with digits is replaced,
  // and a bare leading N, as in NOTE, is taken as the number.
  QCOMPARE(editor.text(), std::string("N1 G1 X5\r\nN2(COMMENT)\r\nN3\r\nN4OTE\nN5 M30"));
  QCOMPARE(editor.formatAt(0).colour, kRenumberedColour);
  QCOMPARE(editor.formatAt(editor.length() - 1).colour, kRenumberedColour);
  // After renumbering, "N1 G1 X5" plus CRLF is 10 characters, so the bullet moved with its line to
  // position 10.
  editor.setSelection(10, 0);
  QVERIFY(editor.selectionBullet());
  editor.setSelection(0, 0);
  QVERIFY(!editor.selectionBullet());
}

void ProgramEditorTest::doubleClickPutsTheCaretAndSignals() {
  ProgramEditorWidget editor;
  editor.resize(400, 300);
  editor.setText("G1 X1\r\nG1 X2\r\nG1 X3\r\n");
  editor.show();
  QVERIFY(QTest::qWaitForWindowExposed(&editor));
  QSignalSpy spy(&editor, &ProgramEditorWidget::lineDoubleClicked);

  // The port's selection moves only the port's; the user's caret is what it then follows.
  editor.setSelection(7, 5);
  QCOMPARE(editor.textCursor().position(), 0);
  QTextCursor at(editor.document()->findBlockByNumber(2));
  at.setPosition(at.position() + 3);
  QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, editor.cursorRect(at).center());
  QCOMPARE(spy.count(), 1);
  // The double click selects no word: the port's selection is the caret at 17 with length 0.
  QVERIFY(!editor.textCursor().hasSelection());
  QCOMPARE(editor.selectionStart(), 17);
  QCOMPARE(editor.selectionLength(), 0);
  RunSession run;
  // A run from the caret starts on "G1 X3", so the current point ends at X 3.
  QVERIFY(runFromCaretCommand(run.session, editor));
  QCOMPARE(run.session.run.PointCourant.x, 3.0);

  // A second double click where the caret still stands runs from there again, although the
  // run left the port's selection at the end.
  QVERIFY(editor.selectionStart() != 17);
  // The caret is still at 17, so a second double click signals again and sets the port's selection
  // back to 17.
  QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, editor.cursorRect(at).center());
  QCOMPARE(spy.count(), 2);
  QCOMPARE(editor.selectionStart(), 17);
}

QTEST_MAIN(ProgramEditorTest)
#include "program_editor_test.moc"
