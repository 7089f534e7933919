#pragma once

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

class QPlainTextEdit;

namespace tarvelo {

struct Session;

// "G77": the blocks of the running sub-program range, one per line in the colour each block
// got. Enter lets a range in step mode go on; closing the window stops the run.
class G77TraceWindow : public QWidget {
  Q_OBJECT

 public:
  G77TraceWindow(Session& session, QWidget* parent = nullptr);

  // The trace as the interpreter holds it (UiPort::showG77Window): `text` is its blocks, each
  // after a CR LF, `blockColours` the colours of the blocks executed so far, oldest first.
  // The interpreter calls this twice per block and drops the oldest blocks past its bound, so
  // a text that continues the one shown only appends its new lines.
  void update(bool visible, std::string_view text, std::span<const uint32_t> blockColours);
  using QWidget::update;

  // Where the window's top-left corner goes (global coordinates) each time it opens: the main
  // window places it under the program editor, at its own left.
  void setPlacement(std::function<QPoint()> placement) { placement_ = std::move(placement); }

  QPlainTextEdit* textArea() const { return text_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void reset(std::string_view text, std::span<const uint32_t> colours);
  void appendLines(std::string_view text);
  void colourLine(int line, uint32_t colour);
  void remember(std::string_view text, size_t colours);
  void continueRequested();

  Session& session_;
  QPlainTextEdit* text_ = nullptr;
  std::function<QPoint()> placement_;
  // What the text area shows: the size and the last bytes of the text it came from, its line
  // count, how many lines have their colour and how many colours were seen.
  size_t shownSize_ = 0;
  std::string shownTail_;
  int lines_ = 0;
  int colouredLines_ = 0;
  size_t coloursSeen_ = 0;
  bool closedByOperator_ = false;
};

}  // namespace tarvelo
