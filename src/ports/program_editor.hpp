#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo {

// The program text as the runs and the editor services see it. Positions and lengths are
// in characters (UTF-16 code units); texts cross the port as UTF-8.
class ProgramEditor {
 public:
  virtual ~ProgramEditor() = default;

  virtual std::string text() const = 0;
  // Replaces the whole text and drops every colour, underline, bold and bullet.
  virtual void setText(std::string_view utf8) = 0;
  virtual int32_t length() const = 0;
  // The character at a position; 0 outside the text.
  virtual char16_t charAt(int32_t position) const = 0;

  virtual int32_t selectionStart() const = 0;
  virtual int32_t selectionLength() const = 0;
  // Clamped to the text.
  virtual void setSelection(int32_t start, int32_t length) = 0;
  virtual std::string selectedText() const = 0;

  virtual void setSelectionColor(uint32_t colour) = 0;
  virtual void setSelectionUnderline(bool on) = 0;
  virtual void setSelectionBold(bool on) = 0;
  // Bullets mark breakpoints; the attribute is read at the selection start.
  virtual bool selectionBullet() const = 0;
  virtual void setSelectionBullet(bool on) = 0;
};

// The position of the first character of the line that holds `position`.
int32_t lineStartOf(const ProgramEditor& editor, int32_t position);

// Selects the line that holds the selection start, with its line break (CR LF, LF or CR),
// so that selection start + length is the start of the next line.
void Selectionner_Ligne(ProgramEditor& editor);

}  // namespace tarvelo
