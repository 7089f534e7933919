#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QTimer>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ports/memory_ports.hpp"
#include "ports/program_editor.hpp"

class QPaintEvent;
class QMouseEvent;
class QResizeEvent;

namespace tarvelo {

class BulletMargin;

// The program editor of the main window. Through the port it counts positions as the text
// was given: a CR LF is two characters although the document holds one block break per line,
// so each block remembers its own break (CR LF, LF or CR).
//
// The runs' selection lives apart from the visible cursor: a run selects and colours every
// line without scrolling or repainting anything, and showSelection() brings the visible cursor
// to it when the window wants. A user's click or key moves the visible cursor, which the port's
// selection then follows.
//
// Colours, underline and bold set through the port are drawn over the text, not stored in it:
// they add nothing to the undo history, leave the document unmodified and are not saved. A
// bullet (breakpoint) belongs to a whole line and is shown as a red dot in the left margin,
// where a click toggles it.
class ProgramEditorWidget : public QPlainTextEdit, public ProgramEditor {
  Q_OBJECT

 public:
  explicit ProgramEditorWidget(QWidget* parent = nullptr);
  ~ProgramEditorWidget() override;

  std::string text() const override;
  // Also leaves the document unmodified with an empty undo history: loading is not an edit.
  void setText(std::string_view utf8) override;
  int32_t length() const override;
  char16_t charAt(int32_t position) const override;
  int32_t selectionStart() const override;
  int32_t selectionLength() const override;
  void setSelection(int32_t start, int32_t length) override;
  std::string selectedText() const override;
  void setSelectionColor(uint32_t colour) override;
  void setSelectionUnderline(bool on) override;
  void setSelectionBold(bool on) override;
  // Read on the line of the selection start.
  bool selectionBullet() const override;
  // Set on every line with a character in the selection.
  void setSelectionBullet(bool on) override;

  // Copies the port's selection to the visible cursor, scrolls it into view and repaints the
  // colours set since the last paint.
  void showSelection();

  // What the port set at a position: colour, underline, bold and the bullet of its line.
  MemoryEditor::Format formatAt(int32_t position) const;

  // The left margin with the bullets and the line numbers.
  QWidget* bulletMargin() const;

 Q_SIGNALS:
  // A double click in the text, once the caret stands where it happened.
  void lineDoubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  friend class BulletMargin;

  enum class LineBreak : uint8_t { CrLf = 1, Lf = 2, Cr = 3 };

  // Attributes the port set on a stretch of one line, in offsets of the port's line.
  struct Run {
    int32_t from;
    int32_t to;
    uint32_t colour;
    bool underline;
    bool bold;
  };
  class LineFormats;

  LineBreak lineBreakOf(const QTextBlock& block) const;
  static bool bulletOf(const QTextBlock& block);
  static void setBullet(QTextBlock& block, bool on);
  static void setLineBreak(QTextBlock& block, LineBreak lineBreak);

  void forgetLines() const;
  void ensureLines() const;
  int lineNumberAt(int32_t position) const;
  QTextBlock blockOf(int number) const;
  int32_t toPort(int docPosition) const;
  int toDoc(int32_t position) const;
  void takeVisibleSelection() const;

  template <typename Change>
  void formatSelection(Change&& change);
  void syncLayoutFormats(QTextBlock block) const;
  void scheduleRepaint();

  int marginWidth() const;
  void updateMarginWidth();
  void paintMargin(QPaintEvent* event);
  void toggleBulletAt(int y);

  BulletMargin* margin_;
  QTimer repaintTimer_;
  LineBreak defaultBreak_ = LineBreak::CrLf;

  // The text as the port sees it and the start of every line in it, the text's length last:
  // built again after any edit, so that reading a line costs what it costs in memory.
  mutable std::u16string text_;
  mutable std::vector<int32_t> lineStarts_;
  mutable bool linesValid_ = false;
  // The last block a port call went to: a run goes from a line to the next.
  mutable int blockNumber_ = -1;
  mutable QTextBlock block_;

  mutable int32_t start_ = 0;
  mutable int32_t length_ = 0;
  // The user moved the visible cursor since the port last set its selection.
  mutable bool followCursor_ = false;
  bool settingCursor_ = false;
};

}  // namespace tarvelo
