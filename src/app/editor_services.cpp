/*
 * Provides the program editor's services: stripping and renumbering N words, selecting lines,
 * measuring a program file's text, clearing the display marks, and new, open and save. Renumbering
 * splits the editor's text into lines that keep their own breaks and notes which lines carry a
 * bullet. It then rebuilds the text and reapplies colour and bullets from the new line lengths.
 * All offsets are in the editor's characters as textLength counts them.
 */
#include "app/editor_services.hpp"

#include <vector>

#include "app/run_moves.hpp"
#include "app/session.hpp"
#include "app/simulation_tree.hpp"
#include "base/atomic_file.hpp"
#include "base/encoding.hpp"
#include "base/text.hpp"
#include "base/utf16.hpp"
#include "iso/simple_interpreter.hpp"
#include "motion/geometry.hpp"
#include "ports/program_editor.hpp"

namespace tarvelo {

namespace {

// One line of a text and the break that ends it ("" for the last one without).
struct TextLine {
  std::string_view body;
  std::string_view lineBreak;
};

std::vector<TextLine> splitLines(std::string_view text) {
  std::vector<TextLine> lines;
  size_t pos = 0;
  // Both "\r\n" and a lone '\r' or '\n' end a line. A text ending in a break yields no empty last
  // line, and an empty text yields no lines.
  while (pos < text.size()) {
    const size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      lines.push_back({text.substr(pos), {}});
      break;
    }
    // A '\r' that is the text's last character counts as a one-character break.
    const size_t breakLength =
        text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
    lines.push_back({text.substr(pos, end - pos), text.substr(end, breakLength)});
    pos = end + breakLength;
  }
  return lines;
}

}  // namespace

std::string Oter_Numero(std::string_view line) {
  std::string_view rest = trimLeft(line);
  // Only an uppercase N right after the blanks counts: "  N12X" gives "X", while "n12 G0" only
  // loses its leading blanks.
  if (!rest.empty() && rest.front() == 'N') {
    rest.remove_prefix(1);
    while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9')
      rest.remove_prefix(1);
  }
  return std::string(rest);
}

bool Renumeroter(RunState& run, UiPort& ui, ProgramEditor& editor) {
  run.StopDemande = false;
  const std::string text = editor.text();
  const std::vector<TextLine> lines = splitLines(text);

  // Bullets are breakpoints: they stay on their lines, which the new text drops.
  std::vector<bool> bullets(lines.size());
  int32_t start = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Each line's bullet is read with the caret at its start; start advances by the line plus its
    // break.
    editor.setSelection(start, 0);
    bullets[i] = editor.selectionBullet();
    start += textLength(lines[i].body) + textLength(lines[i].lineBreak);
  }

  std::string out;
  out.reserve(text.size() + lines.size() * 6);
  std::vector<int32_t> lengths;
  lengths.reserve(lines.size());
  int32_t renumberedLength = 0;
  bool completed = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string piece = (completed ? "N" + std::to_string(i + 1) + Oter_Numero(lines[i].body)
                                         : std::string(lines[i].body)) +
                              std::string(lines[i].lineBreak);
    out += piece;
    lengths.push_back(textLength(piece));
    if (!completed) continue;
    renumberedLength += lengths.back();
    // The UI gets a turn after each renumbered line so that a stop request can arrive. The line
    // just done stays renumbered, and only the following lines are left as they were.
    ui.processEvents();
    if (run.StopDemande) completed = false;
  }

  editor.setText(out);
  // The renumbered lines all come first, so one selection from 0 colours exactly them.
  editor.setSelection(0, renumberedLength);
  editor.setSelectionColor(kRenumberedColour);
  start = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (bullets[i]) {
      // Bullets go back by the new lengths, because renumbering changes each line's length.
      editor.setSelection(start, lengths[i]);
      editor.setSelectionBullet(true);
    }
    start += lengths[i];
  }
  editor.setSelection(renumberedLength, 0);
  return completed;
}

void Selectionner_Ligne(ProgramEditor& editor, int32_t position) {
  editor.setSelection(position, 0);
  Selectionner_Ligne(editor);
}

int64_t programTextLength(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = readFileBytes(path);
  return bytes ? textLength(decodeFileText(*bytes).utf8) : 0;
}

void RAZ_Affichage(Session& session, ProgramEditor& editor) {
  const int64_t size = programTextLength(session.run.FichierIso);
  // The length is clamped because selections take 32-bit offsets. An unreadable file gives 0, so
  // no marks are cleared.
  editor.setSelection(0, static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)));
  editor.setSelectionColor(0);
  editor.setSelectionUnderline(false);
  editor.setSelectionBold(false);
  editor.setSelection(0, 0);
  RAZ_Interpreteur(session.interp, session.display, session.ui);
  session.interp.variables.l.fill(0);
}

void newProgram(ProgramEditor& editor) {
  editor.setText("");
}

bool openProgram(RunState& run, Tree& tree, const TextTable& texts, ProgramEditor& editor,
                 const std::filesystem::path& path) {
  const auto bytes = readFileBytes(path);
  if (!bytes) return false;
  editor.setText(decodeFileText(*bytes).utf8);
  // The text is set before the file is noted as opened. A read failure returns before either step,
  // so the run and the tree are untouched.
  noteOpenedProgram(run, tree, path);
  addProgramFileNode(tree, run, texts);
  return true;
}

bool saveProgram(RunState& run, const ProgramEditor& editor, const std::filesystem::path& path) {
  // When the write fails, FichierIso keeps its previous path.
  if (!writeFileAtomically(path, encodeFileText(editor.text(), TextEncoding::Windows1252))) {
    return false;
  }
  run.FichierIso = path.string();
  return true;
}

}  // namespace tarvelo
