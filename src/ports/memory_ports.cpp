/*
 * Two in-memory ports. RecordingUi keeps each thing it is told in public fields that a test can
 * read back, and it answers every message box with nextAnswer. MemoryEditor stores the text as
 * UTF-16, so positions count code units, and keeps one Format per code unit in a vector of the
 * same length. The selection is kept within the text by setText and setSelection, and each
 * formatting setter walks the selected characters through formatSelection.
 */
#include "ports/memory_ports.hpp"

#include <algorithm>

#include "base/utf16.hpp"

namespace tarvelo {

// status holds only the latest text, while the history also records the empty texts that clear the
// panel.
void RecordingUi::showStatus(std::string_view text, int /*level*/) {
  status = text;
  statusHistory.emplace_back(text);
}

MessageAnswer RecordingUi::messageBox(std::string_view text, std::string_view title,
                                      MessageButtons buttons, MessageIcon icon) {
  boxes.push_back({std::string(text), std::string(title), buttons, icon});
  // The same answer is given to every box until a test changes nextAnswer.
  return nextAnswer;
}

void RecordingUi::processEvents() {
  ++yields;
  // The count is raised first, so the first call receives 1.
  if (onYield) onYield(yields);
}

std::string MemoryEditor::text() const {
  return utf16ToUtf8(text_);
}

void MemoryEditor::setText(std::string_view utf8) {
  text_ = utf8ToUtf16(utf8);
  // Every character gets a default Format, and the selection collapses to (0, 0), which keeps it
  // valid for the new text.
  formats_.assign(text_.size(), Format{});
  start_ = 0;
  length_ = 0;
}

char16_t MemoryEditor::charAt(int32_t position) const {
  return position >= 0 && position < length() ? text_[position] : u'\0';
}

void MemoryEditor::setSelection(int32_t start, int32_t length) {
  // The start is clamped first so that the length is bounded by the clamped start: with length 10,
  // (8, 5) becomes (8, 2) and (-3, 4) becomes (0, 4).
  start_ = std::clamp(start, 0, this->length());
  length_ = std::clamp(length, 0, this->length() - start_);
}

std::string MemoryEditor::selectedText() const {
  return utf16ToUtf8(std::u16string_view(text_).substr(start_, length_));
}

template <typename F>
void MemoryEditor::formatSelection(F&& f) {
  for (int32_t i = start_; i < start_ + length_; ++i)
    f(formats_[i]);
}

void MemoryEditor::setSelectionColor(uint32_t colour) {
  formatSelection([&](Format& fm) { fm.colour = colour; });
}
void MemoryEditor::setSelectionUnderline(bool on) {
  formatSelection([&](Format& fm) { fm.underline = on; });
}
void MemoryEditor::setSelectionBold(bool on) {
  formatSelection([&](Format& fm) { fm.bold = on; });
}
bool MemoryEditor::selectionBullet() const {
  // An empty selection at the end of the text reads false; otherwise only the first selected
  // character counts.
  return start_ < length() && formats_[start_].bullet;
}
void MemoryEditor::setSelectionBullet(bool on) {
  formatSelection([&](Format& fm) { fm.bullet = on; });
}

}  // namespace tarvelo
