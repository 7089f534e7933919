#include "ports/program_editor.hpp"

#include <algorithm>

namespace tarvelo {

namespace {
bool isBreak(char16_t c) {
  return c == u'\r' || c == u'\n';
}
}  // namespace

int32_t lineStartOf(const ProgramEditor& editor, int32_t position) {
  int32_t start = std::clamp(position, 0, editor.length());
  while (start > 0 && !isBreak(editor.charAt(start - 1)))
    --start;
  return start;
}

void Selectionner_Ligne(ProgramEditor& editor) {
  const int32_t length = editor.length();
  const int32_t start = lineStartOf(editor, editor.selectionStart());
  int32_t end = editor.selectionStart();
  while (end < length && !isBreak(editor.charAt(end)))
    ++end;
  // The line break belongs to the line; our editors keep one- or two-character breaks.
  if (end < length && editor.charAt(end) == u'\r') ++end;
  if (end < length && editor.charAt(end) == u'\n') ++end;
  editor.setSelection(start, end - start);
}

}  // namespace tarvelo
