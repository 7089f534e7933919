#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/text_table.hpp"
#include "ports/ui_port.hpp"

namespace tarvelo {

// What the reader of a program file does after a line.
enum class LineVerdict {
  Next,   // read the next line
  Stop,   // stop here (a stop request): the reading is complete as far as it went
  Abort,  // stop here on a failure
};

// One line of a program file: its decoded text, its number from 1 and the character offset of
// its start, as the editor counts them.
using ProgramLine =
    std::function<LineVerdict(const std::string& text, int32_t number, int32_t position)>;

// Reads a program file for a run or the analysis: line by line as decoded text, the busy
// pointer on while it reads, the progress shown after each line. A file that shrank or failed
// under the reading says so in the status panel at `changedLevel`, unless a line stopped it.
// False when the file cannot be opened or a line aborted.
bool readProgramFile(UiPort& ui, const std::filesystem::path& path, int changedLevel,
                     const ProgramLine& line, const TextTable& texts);

// The status text of a program file that shrank, vanished or failed while a run or the
// analysis read it: the reading ended after `lineNumber` lines.
std::string fileChangedText(const std::filesystem::path& path, int32_t lineNumber,
                            const TextTable& texts = defaultTexts());

}  // namespace tarvelo
