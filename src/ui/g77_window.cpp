/*
 * Shows the interpreter's sub-program trace in a read-only, unwrapped, fixed-font text area, one
 * block per line, each line painted in its block's colour. update() compares each incoming text
 * with the size and last 64 bytes remembered from the call before: a text that only adds whole
 * blocks after it is appended and coloured in place, and anything else is rebuilt by reset(). The
 * window reopens itself on each visible update unless the operator closed it, which also raises
 * the session's stop request. Enter, pressed in the window or its text area, raises the continue
 * request.
 */
#include "ui/g77_window.hpp"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <vector>

#include "app/session.hpp"
#include "ui/qt_text.hpp"

namespace tarvelo {

namespace {

constexpr std::string_view kLineBreak = "\r\n";
// How many of the shown text's last bytes are kept to recognise a later text that continues it.
constexpr size_t kTailBytes = 64;

// The blocks of the trace: each follows a CR LF.
std::vector<std::string_view> blockLines(std::string_view text) {
  std::vector<std::string_view> lines;
  // One leading CR LF is dropped, so "\r\nA\r\nB" gives "A" and "B"; a non-empty text without it
  // is split as it stands, an empty one gives no line, and "\r\n" alone gives one empty line.
  if (text.starts_with(kLineBreak))
    text.remove_prefix(kLineBreak.size());
  else if (text.empty())
    return lines;
  for (;;) {
    const size_t end = text.find(kLineBreak);
    // The piece after the last CR LF is kept even when empty, so "\r\nA\r\n" gives "A" and "".
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + kLineBreak.size());
  }
  return lines;
}

bool isEnter(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  // Both the main Return key and the keypad Enter count.
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// A small tool window kept above the others, with only a title and a close button.
G77TraceWindow::G77TraceWindow(Session& session, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      session_(session) {
  setObjectName(QStringLiteral("frmG77"));
  setWindowTitle(QStringLiteral("G77"));
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("RichTexteG77"));
  text_->setReadOnly(true);
  // No undo history is kept for text the program writes, and with no wrapping each block stays on
  // one line of the area.
  text_->setUndoRedoEnabled(false);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The text area has the keys while it has focus, so Enter is caught there by eventFilter.
  text_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);
  resize(520, 180);
}

void G77TraceWindow::update(bool visible, std::string_view text,
                            std::span<const uint32_t> blockColours) {
  if (!visible) {
    // The range is over, so the next visible call may reopen a window the operator closed.
    closedByOperator_ = false;
    hide();
    return;
  }
  // The text continues the shown one when its first shownSize_ bytes still end with the remembered
  // tail, what follows begins with a CR LF, and no colour was dropped. E.g. 100 bytes shown and
  // 130 received, bytes 100 onward starting with CR LF: only those 30 bytes are appended.
  const bool continues =
      shownSize_ > 0 && text.size() >= shownSize_ &&
      text.substr(shownSize_ - shownTail_.size(), shownTail_.size()) == shownTail_ &&
      (text.size() == shownSize_ || text.substr(shownSize_).starts_with(kLineBreak)) &&
      blockColours.size() >= coloursSeen_;
  if (continues) {
    appendLines(text.substr(shownSize_));
    // Colours that arrived since the last call go, in order, to the first uncoloured lines and
    // never past the last line; a call with the same text and one more colour only colours the
    // block just run.
    for (size_t k = coloursSeen_; k < blockColours.size() && colouredLines_ < lines_; ++k)
      colourLine(colouredLines_++, blockColours[k]);
    // The view scrolls to the end only when lines were added.
    if (text.size() > shownSize_) text_->moveCursor(QTextCursor::End);
  } else {
    reset(text, blockColours);
  }
  remember(text, blockColours.size());
  // Closed by the operator, the window stays closed while the stopped range winds up.
  if (!isVisible() && !closedByOperator_) {
    // placement_, when set, gives the corner the window reopens at.
    if (placement_) move(placement_());
    show();
  }
}

void G77TraceWindow::reset(std::string_view text, std::span<const uint32_t> colours) {
  const std::vector<std::string_view> lines = blockLines(text);
  QString all;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) all += QLatin1Char('\n');
    all += toQt(lines[i]);
  }
  text_->setPlainText(all);
  lines_ = static_cast<int>(lines.size());
  // Bounded traces keep the newest blocks and colours, which then belong together from the
  // end; the newest block lacks its colour only while it executes.
  const size_t n = lines.size(), m = colours.size();
  if (m >= n) {
    for (size_t i = 0; i < n; ++i)
      colourLine(static_cast<int>(i), colours[m - n + i]);
    colouredLines_ = lines_;
  } else {
    for (size_t i = 0; i < m; ++i)
      colourLine(static_cast<int>(i), colours[i]);
    colouredLines_ = static_cast<int>(m);
  }
  text_->moveCursor(QTextCursor::End);
}

void G77TraceWindow::appendLines(std::string_view text) {
  QTextCursor cursor(text_->document());
  cursor.movePosition(QTextCursor::End);
  // Passing an empty format keeps appended text from taking the colour of the line before it.
  const QTextCharFormat plain;
  for (std::string_view line : blockLines(text)) {
    // An empty document's first block is reused; every later line gets a new block.
    if (lines_ > 0) cursor.insertBlock(QTextBlockFormat(), plain);
    cursor.insertText(toQt(line), plain);
    ++lines_;
  }
}

void G77TraceWindow::colourLine(int line, uint32_t colour) {
  const QTextBlock block = text_->document()->findBlockByNumber(line);
  // A line number past the document's end is ignored.
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  QTextCharFormat format;
  format.setForeground(toQColor(colour));
  cursor.mergeCharFormat(format);
}

void G77TraceWindow::remember(std::string_view text, size_t colours) {
  shownSize_ = text.size();
  // At most 64 bytes: a shorter text is kept whole.
  shownTail_ = text.substr(text.size() - std::min(text.size(), kTailBytes));
  coloursSeen_ = colours;
}

void G77TraceWindow::continueRequested() {
  // Raises the session's continue request for the interpreter to read.
  session_.interp.subPrograms.ContinuerDemande = true;
}

void G77TraceWindow::closeEvent(QCloseEvent* event) {
  // The running range and the run around it stop at their next check.
  session_.run.StopDemande = true;
  // Remembered so update() leaves the window closed until a call with visible false ends the
  // range.
  closedByOperator_ = true;
  session_.Afficher_Statut(session_.Msg(23357), 0);
  event->accept();
}

void G77TraceWindow::keyPressEvent(QKeyEvent* event) {
  if (isEnter(event)) {
    continueRequested();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool G77TraceWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == text_ && isEnter(event)) {
    continueRequested();
    // Returning true keeps Enter from reaching the text area.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tarvelo
