#include "iso/program_file.hpp"

#include <climits>

#include "base/line_reader.hpp"
#include "base/utf16.hpp"

namespace tarvelo {

bool readProgramFile(UiPort& ui, const std::filesystem::path& path, int changedLevel,
                     const ProgramLine& line, const TextTable& texts) {
  ui.setBusy(true);
  TextLineReader reader(path);
  if (path.empty() || !reader.isOpen()) {
    ui.setBusy(false);
    return false;
  }
  const int64_t total = reader.size();
  int32_t position = 0;
  int32_t number = 0;
  LineVerdict verdict = LineVerdict::Next;
  std::string text;
  while (verdict == LineVerdict::Next && reader.next(text)) {
    verdict = line(text, ++number, position);
    if (verdict == LineVerdict::Abort) {
      ui.setBusy(false);
      return false;
    }
    ui.progress(reader.bytesRead(), total);
    const int64_t next = static_cast<int64_t>(position) + textLength(text);
    position = next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
  }
  if (verdict == LineVerdict::Next && reader.bytesRead() < total) {
    ui.showStatus(fileChangedText(path, number, texts), changedLevel);
  }
  ui.setBusy(false);
  return true;
}

std::string fileChangedText(const std::filesystem::path& path, int32_t lineNumber,
                            const TextTable& texts) {
  return texts.Msg(20120, {std::to_string(lineNumber), path.string()});
}

}  // namespace tarvelo
