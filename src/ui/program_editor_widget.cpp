/*
 * Keeps a QPlainTextEdit document and the port's view of the same text in step. The port counts
 * each line break as it was loaded, so a CR LF is two characters, while the document holds one
 * block per line. ensureLines flattens the blocks into text_ and lineStarts_, and every
 * contentsChange invalidates them; position conversions, the block cache and format changes all
 * read those arrays. The port's selection is a separate start and length, copied from the visible
 * cursor only when followCursor_ says the user moved it. Formats and bullets live on the blocks,
 * as user data and user state, and reach the screen through the text's paint events and the
 * BulletMargin.
 */
#include "ui/program_editor_widget.hpp"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <QVarLengthArray>

#include <algorithm>

#include "base/utf16.hpp"
#include "ui/qt_text.hpp"

namespace tarvelo {

namespace {

// A block's user state: -1 until set, then bit 0 the bullet and bits 1-2 the line break
// (0 for the editor's default break).
constexpr int kBulletBit = 1;
// With the break in bits 1 and 2 the mask is 6: a state of 5 reads as bullet on and break 2, LF.
constexpr int kBreakShift = 1;
constexpr int kBreakMask = 3 << kBreakShift;

// Colours drawn at most this often while a run goes on.
constexpr int kRepaintDelayMs = 100;

// Maps the LineBreak values to their characters; Cr takes the default branch.
std::u16string_view breakText(int lineBreak) {
  switch (lineBreak) {
    case 1:
      return u"\r\n";
    case 2:
      return u"\n";
    default:
      return u"\r";
  }
}

// Borrows the QString's UTF-16 buffer without copying, so the view is only valid while that
// QString lives.
std::u16string_view view(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

QString fromUtf16(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// Characters that would open a block or a frame inside a line: the document cannot hold them
// as text, so they would shift every position after them.
bool opensBlock(char16_t c) {
  // U+2029 is the paragraph separator; U+FDD0 and U+FDD1 are the frame markers a QTextDocument
  // uses internally.
  return c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

}  // namespace

// The margin left of the text: line numbers and the bullets.
class BulletMargin : public QWidget {
 public:
  // A child of the editor: updateMarginWidth places it and the editor's paintMargin draws it.
  explicit BulletMargin(ProgramEditorWidget* editor) : QWidget(editor), editor_(editor) {}
  QSize sizeHint() const override { return {editor_->marginWidth(), 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override { editor_->paintMargin(event); }
  void mousePressEvent(QMouseEvent* event) override {
    // Only the left button toggles, but every press is accepted so that none reaches the editor.
    if (event->button() == Qt::LeftButton) editor_->toggleBulletAt(event->position().toPoint().y());
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

 private:
  ProgramEditorWidget* editor_;
};

// The run list of one block, stored as the block's user data, so the document owns it and drops it
// with the block.
class ProgramEditorWidget::LineFormats : public QTextBlockUserData {
 public:
  // A line holds one or two runs: none of them costs an allocation.
  QVarLengthArray<Run, 2> runs;
};

ProgramEditorWidget::ProgramEditorWidget(QWidget* parent)
    : QPlainTextEdit(parent), margin_(new BulletMargin(this)) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setWordWrapMode(QTextOption::NoWrap);

  // Single-shot and started only when idle, so any number of format changes within 100 ms end in
  // one repaint of text and margin.
  repaintTimer_.setSingleShot(true);
  repaintTimer_.setInterval(kRepaintDelayMs);
  connect(&repaintTimer_, &QTimer::timeout, this, [this] {
    viewport()->update();
    margin_->update();
  });

  // Any edit may move lines: the positions are counted again when next asked for.
  connect(document(), &QTextDocument::contentsChange, this, [this] { forgetLines(); });
  // Cursor moves made by the code itself run with settingCursor_ set and do not make the port
  // follow the visible cursor.
  const auto follow = [this] {
    if (!settingCursor_) followCursor_ = true;
  };
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, follow);
  connect(this, &QPlainTextEdit::selectionChanged, this, follow);

  connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateMarginWidth(); });
  // Keeps the margin in step with the text: a scroll moves its pixels by dy, and any other update
  // repaints the same band of it.
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
    if (dy != 0) {
      margin_->scroll(0, dy);
    } else {
      margin_->update(0, rect.y(), margin_->width(), rect.height());
    }
  });
  updateMarginWidth();
  // Builds the caches for the empty document, so the port can be read before setText.
  ensureLines();
}

ProgramEditorWidget::~ProgramEditorWidget() = default;

// --- Lines ------------------------------------------------------------------------------

ProgramEditorWidget::LineBreak ProgramEditorWidget::lineBreakOf(const QTextBlock& block) const {
  // A fresh block has state -1, and a break field of 0 means the same: the line uses
  // defaultBreak_.
  const int state = block.userState();
  const int lineBreak = state < 0 ? 0 : (state & kBreakMask) >> kBreakShift;
  return lineBreak == 0 ? defaultBreak_ : static_cast<LineBreak>(lineBreak);
}

bool ProgramEditorWidget::bulletOf(const QTextBlock& block) {
  const int state = block.userState();
  return state >= 0 && (state & kBulletBit) != 0;
}

void ProgramEditorWidget::setBullet(QTextBlock& block, bool on) {
  // A fresh block's -1 is taken as 0 first: -1 has every bit set, so clearing the bullet on it
  // would give -2, which reads as break 3, Cr.
  const int state = std::max(block.userState(), 0);
  block.setUserState(on ? state | kBulletBit : state & ~kBulletBit);
}

void ProgramEditorWidget::setLineBreak(QTextBlock& block, LineBreak lineBreak) {
  const int state = std::max(block.userState(), 0);
  block.setUserState((state & ~kBreakMask) | (static_cast<int>(lineBreak) << kBreakShift));
}

void ProgramEditorWidget::forgetLines() const {
  linesValid_ = false;
  // block_ may point at a block the edit removed, so the block cache is dropped along with the
  // lines.
  blockNumber_ = -1;
}

void ProgramEditorWidget::ensureLines() const {
  if (linesValid_) return;
  // Example: blocks "ab" with a CR LF break and "c" give text_ "ab\r\nc" and lineStarts_ {0, 4,
  // 5}. The last block gets no break, and the last entry is the text's length.
  text_.clear();
  lineStarts_.clear();
  lineStarts_.reserve(static_cast<size_t>(document()->blockCount()) + 1);
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    lineStarts_.push_back(static_cast<int32_t>(text_.size()));
    text_ += view(b.text());
    if (b.next().isValid()) text_ += breakText(int(lineBreakOf(b)));
  }
  lineStarts_.push_back(static_cast<int32_t>(text_.size()));
  linesValid_ = true;
}

int ProgramEditorWidget::lineNumberAt(int32_t position) const {
  ensureLines();
  const auto lines = lineStarts_.end() - 1;
  const auto it = std::upper_bound(lineStarts_.begin(), lines, position);
  return std::max(0, static_cast<int>(it - lineStarts_.begin()) - 1);
}

QTextBlock ProgramEditorWidget::blockOf(int number) const {
  // A call for the line after the cached one steps with next() instead of searching by number,
  // which keeps a line-by-line walk cheap; the same number returns the cached block as is.
  if (blockNumber_ >= 0 && number == blockNumber_ + 1) {
    block_ = block_.next();
  } else if (number != blockNumber_) {
    block_ = document()->findBlockByNumber(number);
  }
  blockNumber_ = number;
  return block_;
}

int32_t ProgramEditorWidget::toPort(int docPosition) const {
  // Document and port positions differ only by the break lengths before the line, so the block's
  // port start plus the offset inside the block converts one to the other.
  const QTextBlock block = document()->findBlock(docPosition);
  ensureLines();
  return lineStarts_[block.blockNumber()] + (docPosition - block.position());
}

int ProgramEditorWidget::toDoc(int32_t position) const {
  // Example: on line "ab" the CR LF sits at port 2 and 3. Port 3 gives offset 3, which is clipped
  // to the block length 3 minus 1, so it lands at the block's end.
  const int number = lineNumberAt(position);
  const QTextBlock block = blockOf(number);
  // Inside a CR LF the position falls on the block's end, as it does on the CR.
  return block.position() + std::min(position - lineStarts_[size_t(number)], block.length() - 1);
}

void ProgramEditorWidget::takeVisibleSelection() const {
  // Unless the user moved the cursor since the port's last setSelection, start_ and length_ stay
  // as the port set them.
  if (!followCursor_) return;
  followCursor_ = false;
  const QTextCursor cursor = textCursor();
  start_ = toPort(cursor.selectionStart());
  length_ = toPort(cursor.selectionEnd()) - start_;
}

// --- The port -----------------------------------------------------------------------------

std::string ProgramEditorWidget::text() const {
  ensureLines();
  return utf16ToUtf8(text_);
}

void ProgramEditorWidget::setText(std::string_view utf8) {
  // The scan replaces marker characters with U+FFFD one for one, so positions in the text match
  // the document's. It also counts the breaks by their enum value in counts[1..3].
  std::u16string text = utf8ToUtf16(utf8);
  // The break of each line, and the most common one becomes the default for typed lines.
  std::vector<uint8_t> breaks;
  std::vector<int32_t> starts{0};
  std::array<size_t, 4> counts{};
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (opensBlock(c)) {
      text[i] = u'\uFFFD';
    } else if (c == u'\r' || c == u'\n') {
      // A CR directly followed by LF is one CrLf break; i skips the LF so that the next line
      // starts after both.
      LineBreak lineBreak = c == u'\n' ? LineBreak::Lf : LineBreak::Cr;
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
        lineBreak = LineBreak::CrLf;
        ++i;
      }
      breaks.push_back(static_cast<uint8_t>(lineBreak));
      ++counts[static_cast<size_t>(lineBreak)];
      starts.push_back(static_cast<int32_t>(i + 1));
    }
  }
  starts.push_back(static_cast<int32_t>(text.size()));
  // CR LF stays the default unless LF or CR is strictly more common: with 3 LF, 2 CR LF and 3 CR,
  // LF wins, and CR, only equal to it, does not.
  defaultBreak_ = LineBreak::CrLf;
  for (const LineBreak b : {LineBreak::Lf, LineBreak::Cr})
    if (counts[size_t(b)] > counts[size_t(defaultBreak_)]) defaultBreak_ = b;

  // Dropping the blocks drops their bullets and formats with them. The document's own
  // loading skips the editor's pass that gives every character the caret's format.
  settingCursor_ = true;
  // settingCursor_ keeps the reload's cursor signals from marking the port's selection as
  // followed.
  document()->setPlainText(fromUtf16(text));
  setTextCursor(QTextCursor(document()));
  settingCursor_ = false;
  int number = 0;
  // Only lines whose break differs from the default get a stored break; the last block has no
  // break, so the loop stops at the count of breaks.
  for (QTextBlock b = document()->begin(); b.isValid() && number < int(breaks.size());
       b = b.next(), ++number) {
    if (static_cast<LineBreak>(breaks[size_t(number)]) != defaultBreak_) {
      setLineBreak(b, static_cast<LineBreak>(breaks[size_t(number)]));
    }
  }
  document()->setModified(false);
  // forgetLines also drops the cached block from the old document; the scanned text and starts
  // then become the cache directly, so the next read does not rebuild them from the blocks.
  forgetLines();
  text_ = std::move(text);
  lineStarts_ = std::move(starts);
  linesValid_ = true;
  start_ = 0;
  length_ = 0;
  followCursor_ = false;
}

int32_t ProgramEditorWidget::length() const {
  ensureLines();
  return static_cast<int32_t>(text_.size());
}

char16_t ProgramEditorWidget::charAt(int32_t position) const {
  ensureLines();
  // Positions outside the text read as NUL instead of failing.
  return position >= 0 && position < static_cast<int32_t>(text_.size()) ? text_[size_t(position)]
                                                                        : u'\0';
}

int32_t ProgramEditorWidget::selectionStart() const {
  takeVisibleSelection();
  return start_;
}

int32_t ProgramEditorWidget::selectionLength() const {
  takeVisibleSelection();
  return length_;
}

void ProgramEditorWidget::setSelection(int32_t start, int32_t length) {
  followCursor_ = false;
  // Both ends are clamped to the text: with a length of 10, setSelection(8, 5) keeps 8 and 2, and
  // setSelection(-3, 4) keeps 0 and 4.
  start_ = std::clamp(start, 0, this->length());
  length_ = std::clamp(length, 0, this->length() - start_);
}

std::string ProgramEditorWidget::selectedText() const {
  takeVisibleSelection();
  ensureLines();
  return utf16ToUtf8(std::u16string_view(text_).substr(size_t(start_), size_t(length_)));
}

template <typename Change>
void ProgramEditorWidget::formatSelection(Change&& change) {
  takeVisibleSelection();
  // An empty selection changes nothing.
  if (length_ == 0) return;
  const int32_t to = start_ + length_;
  int number = lineNumberAt(start_);
  QTextBlock block = blockOf(number);
  // Every line that has a character before to is visited, so a selection ending on a line's first
  // position leaves that line alone. from and until are offsets in the port's line and may cover
  // its break characters.
  for (; block.isValid() && lineStarts_[size_t(number)] < to; block = block.next(), ++number) {
    const int32_t lineStart = lineStarts_[size_t(number)];
    const int32_t from = std::max(start_, lineStart) - lineStart;
    const int32_t until = std::min(to, lineStarts_[size_t(number) + 1]) - lineStart;
    auto* formats = static_cast<LineFormats*>(block.userData());
    if (formats == nullptr) {
      formats = new LineFormats;
      block.setUserData(formats);
    }
    // Split the runs at the selection's ends, change what lies inside, merge equal neighbours.
    QVarLengthArray<Run, 4> out;
    // push drops empty and all-default runs and joins a run to the previous one when they touch
    // with equal attributes, so the list stays short and in order.
    const auto push = [&out](Run r) {
      if (r.from >= r.to || (r.colour == 0 && !r.underline && !r.bold)) return;
      if (!out.empty() && out.back().to == r.from && out.back().colour == r.colour &&
          out.back().underline == r.underline && out.back().bold == r.bold) {
        out.back().to = r.to;
      } else {
        out.push_back(r);
      }
    };
    const auto changed = [&change](Run r) {
      change(r);
      return r;
    };
    // gap is where the part of the selection not yet covered by a run begins; it is filled with a
    // default run passed through the change. Example: run {2, 6, red} with offsets 4..8 made bold
    // gives {2, 4, red}, {4, 6, red bold} and {6, 8, bold}.
    int32_t gap = from;
    for (const Run& r : formats->runs) {
      if (r.to <= from || r.from >= until) {
        // The first run after the selection closes the gap before it is pushed, so the output
        // stays in order.
        if (r.from >= until && gap < until) {
          push(changed({gap, until, 0, false, false}));
          gap = until;
        }
        push(r);
        continue;
      }
      if (r.from < from) push({r.from, from, r.colour, r.underline, r.bold});
      if (gap < r.from) push(changed({gap, r.from, 0, false, false}));
      push(changed({std::max(r.from, from), std::min(r.to, until), r.colour, r.underline, r.bold}));
      gap = std::min(r.to, until);
      if (r.to > until) push({until, r.to, r.colour, r.underline, r.bold});
    }
    if (gap < until) push(changed({gap, until, 0, false, false}));
    formats->runs.clear();
    formats->runs.append(out.constData(), out.size());
  }
  // The formats reach the screen at the next scheduled paint, not now.
  scheduleRepaint();
}

void ProgramEditorWidget::setSelectionColor(uint32_t colour) {
  formatSelection([colour](Run& r) { r.colour = colour; });
}

void ProgramEditorWidget::setSelectionUnderline(bool on) {
  formatSelection([on](Run& r) { r.underline = on; });
}

void ProgramEditorWidget::setSelectionBold(bool on) {
  formatSelection([on](Run& r) { r.bold = on; });
}

bool ProgramEditorWidget::selectionBullet() const {
  takeVisibleSelection();
  // An empty text, or a start at the end, has no line to read.
  if (start_ >= length()) return false;
  return bulletOf(blockOf(lineNumberAt(start_)));
}

void ProgramEditorWidget::setSelectionBullet(bool on) {
  takeVisibleSelection();
  if (length_ == 0) return;
  const int32_t to = start_ + length_;
  int number = lineNumberAt(start_);
  for (QTextBlock b = blockOf(number); b.isValid() && lineStarts_[size_t(number)] < to;
       b = b.next(), ++number) {
    setBullet(b, on);
  }
  scheduleRepaint();
}

MemoryEditor::Format ProgramEditorWidget::formatAt(int32_t position) const {
  MemoryEditor::Format format;
  // Positions outside the text give the default Format.
  if (position < 0 || position >= length()) return format;
  const int number = lineNumberAt(position);
  const QTextBlock block = blockOf(number);
  format.bullet = bulletOf(block);
  const int32_t offset = position - lineStarts_[size_t(number)];
  if (const auto* formats = static_cast<const LineFormats*>(block.userData())) {
    for (const Run& r : formats->runs) {
      // offset is counted in the port's line, the same frame the runs use.
      if (offset >= r.from && offset < r.to) {
        format.colour = r.colour;
        format.underline = r.underline;
        format.bold = r.bold;
      }
    }
  }
  return format;
}

// --- Showing ------------------------------------------------------------------------------

void ProgramEditorWidget::showSelection() {
  // The visible cursor is set under settingCursor_, so this move does not make the port follow it
  // back.
  takeVisibleSelection();
  QTextCursor cursor(document());
  cursor.setPosition(toDoc(start_));
  cursor.setPosition(toDoc(start_ + length_), QTextCursor::KeepAnchor);
  settingCursor_ = true;
  setTextCursor(cursor);
  settingCursor_ = false;
  ensureCursorVisible();
  // A pending delayed repaint is replaced by an immediate one.
  repaintTimer_.stop();
  viewport()->update();
  margin_->update();
}

void ProgramEditorWidget::scheduleRepaint() {
  if (!repaintTimer_.isActive()) repaintTimer_.start();
}

// The port's formats reach a block's layout only when the block is drawn: a run colours
// every line at the cost of a few stores, and no line is laid out twice.
void ProgramEditorWidget::syncLayoutFormats(QTextBlock block) const {
  QList<QTextLayout::FormatRange> ranges;
  if (const auto* formats = static_cast<const LineFormats*>(block.userData())) {
    // block.length() counts the block separator, so textLength is the visible text. Runs over a
    // line's break characters are clipped: a run 0..4 on "ab" followed by CR LF draws over 0..2.
    const int32_t textLength = block.length() - 1;
    for (const Run& r : formats->runs) {
      const int32_t to = std::min(r.to, textLength);
      if (r.from >= to) continue;
      QTextLayout::FormatRange range;
      range.start = r.from;
      range.length = to - r.from;
      range.format.setForeground(toQColor(r.colour));
      if (r.underline) range.format.setFontUnderline(true);
      if (r.bold) range.format.setFontWeight(QFont::Bold);
      ranges.push_back(range);
    }
  }
  QTextLayout* layout = block.layout();
  // Formats are set only when they differ, so a block drawn again unchanged keeps its layout.
  if (layout->formats() != ranges) layout->setFormats(ranges);
}

void ProgramEditorWidget::paintEvent(QPaintEvent* event) {
  const QPointF offset = contentOffset();
  const int height = viewport()->height();
  for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
    syncLayoutFormats(b);
    // The break comes after the sync, so the first block below the view is synced too.
    if (blockBoundingGeometry(b).translated(offset).top() > height) break;
  }
  QPlainTextEdit::paintEvent(event);
}

// A click puts the port's selection at the caret even where the caret already stood.
void ProgramEditorWidget::mousePressEvent(QMouseEvent* event) {
  QPlainTextEdit::mousePressEvent(event);
  // Set after the base press, which may leave the caret where it was and then sends no cursor
  // signal.
  followCursor_ = true;
}

void ProgramEditorWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QPlainTextEdit::mouseDoubleClickEvent(event);
    return;
  }
  // No word selection: the run selects the line itself.
  setTextCursor(cursorForPosition(event->position().toPoint()));
  // The port's selection becomes the caret before the signal, so a receiver reads the clicked
  // line.
  followCursor_ = true;
  event->accept();
  Q_EMIT lineDoubleClicked();
}

// --- The margin ---------------------------------------------------------------------------

QWidget* ProgramEditorWidget::bulletMargin() const {
  return margin_;
}

int ProgramEditorWidget::marginWidth() const {
  int digits = 1;
  // Counts the digits of the block count: 1234 blocks give 4, and the floor of 1 keeps one digit
  // for an empty document.
  for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
    ++digits;
  const int digitWidth = fontMetrics().horizontalAdvance(QLatin1Char('9'));
  // 4 pixels of padding on each side of the numbers, then a square as tall as a line for the dot,
  // then 2 more.
  return 4 + digits * digitWidth + 4 + fontMetrics().height() + 2;
}

void ProgramEditorWidget::updateMarginWidth() {
  // The viewport margin makes room for the margin widget, which is then laid on that strip of the
  // contents rect.
  setViewportMargins(marginWidth(), 0, 0, 0);
  const QRect r = contentsRect();
  margin_->setGeometry(QRect(r.left(), r.top(), marginWidth(), r.height()));
}

void ProgramEditorWidget::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  updateMarginWidth();
}

void ProgramEditorWidget::paintMargin(QPaintEvent* event) {
  QPainter painter(margin_);
  painter.fillRect(event->rect(), palette().color(QPalette::Window));
  const int lineHeight = fontMetrics().height();
  const int dot = std::max(4, lineHeight * 2 / 3);
  // The last lineHeight plus 2 pixels hold the dot; the numbers are right-aligned before them.
  const int numbersRight = margin_->width() - lineHeight - 2;
  painter.setFont(font());
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF offset = contentOffset();
  for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
    const QRectF r = blockBoundingGeometry(b).translated(offset);
    // Blocks above the dirty rect are skipped, and the walk stops at the first block below it.
    if (r.top() > event->rect().bottom()) break;
    if (r.bottom() < event->rect().top()) continue;
    const int top = static_cast<int>(r.top());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(0, top, numbersRight, lineHeight, Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(b.blockNumber() + 1));
    if (bulletOf(b)) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(220, 0, 0));
      // The dot, two thirds of a line but at least 4 pixels, is centred in the line-high square to
      // the right of the numbers.
      painter.drawEllipse(QRectF(numbersRight + 2 + (lineHeight - dot) / 2.0,
                                 top + (lineHeight - dot) / 2.0, dot, dot));
    }
  }
}

void ProgramEditorWidget::toggleBulletAt(int y) {
  const QPointF offset = contentOffset();
  for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
    const QRectF r = blockBoundingGeometry(b).translated(offset);
    // A y above the current block's top lies in no visible block, so the search stops. Only the
    // margin repaints, since the text is unchanged.
    if (r.top() > y) break;
    if (y < r.bottom()) {
      setBullet(b, !bulletOf(b));
      margin_->update();
      break;
    }
  }
}

}  // namespace tarvelo
