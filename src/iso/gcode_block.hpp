#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_table.hpp"
#include "iso/dialect.hpp"
#include "iso/program_moves.hpp"

namespace tarvelo {

// G and M codes are kept in tenths, so that G54.1 (541), G91.1 (911) and G59.3 (593) are
// whole numbers: G1 is 10, G710 is 7100.
inline constexpr int32_t gCode(int32_t whole, int32_t tenth = 0) {
  return whole * 10 + tenth;
}

// How a Siemens axis word was given: as the modal distance mode, or AC()/IC().
enum class AxisForm : uint8_t { Modal, Absolute, Incremental };

// One block of a world dialect in execution order, its expressions and parameters already
// evaluated, its control flow (sub-programs, calls, loops, jumps) already taken.
struct ParsedBlock {
  int32_t lineNumber = 0;
  int32_t linePosition = 0;
  std::string text;  // the line as written, for events and warnings

  // The value of each address letter A..Z except G, M, N and O (words['X' - 'A']).
  std::array<std::optional<double>, 26> words{};
  std::array<AxisForm, 26> forms{};
  std::vector<int32_t> gCodes;          // in tenths, in the order written
  std::vector<int32_t> mCodes;          // whole numbers
  std::optional<std::string> toolName;  // T="NAME"
  std::optional<std::string> message;   // (MSG, ...) or MSG("...")

  // A Siemens command written by name, with its arguments: CYCLE81(...) (an empty argument
  // is nothing), TRANS / ATRANS / ROT / SUPA / G500 ... and the axis words of the block.
  std::string command;
  std::vector<std::optional<double>> arguments;

  bool has(char letter) const { return words[letter - 'A'].has_value(); }
  double value(char letter, double otherwise = 0) const {
    return words[letter - 'A'].value_or(otherwise);
  }
  bool hasG(int32_t code) const;
  bool hasM(int32_t code) const;
};

// The variables a program reads and writes: #1..#5999 (and #<named> ones), Siemens R
// parameters and DEF variables. The executor writes the ones a control keeps for it.
class ProgramParameters {
 public:
  double get(int32_t number) const;
  void set(int32_t number, double value);
  std::optional<double> named(std::string_view name) const;  // case-insensitive
  void setNamed(std::string_view name, double value);
  // Whether #number was given a value (an unset one reads 0); the scopes of sub-programs
  // (RS274NGC's #1..#30 and local names, Fanuc's #1..#33) are kept with these.
  bool has(int32_t number) const;
  void erase(int32_t number);
  void eraseNamed(std::string_view name);
  std::vector<std::string> names() const;  // in lower case

 private:
  std::map<int32_t, double> numbered_;
  std::map<std::string, double, std::less<>> named_;
};

// Reads a program of a world dialect block by block in execution order: comments, block
// delete, blanks between a letter and its number, lower case, # variables and [ ]
// expressions, O-word sub/call/if/while/repeat/return (RS274NGC), O numbers with
// M98/M99 and simple G65 (ISO), R parameters, DEF, GOTO and sub-program calls (Siemens).
// What it cannot read is said once through the sink's warning, naming the construct and its
// first line, and the rest of the block is read as far as it can be.
class GcodeReader {
 public:
  GcodeReader(std::vector<ProgramLineText> lines, const DialectProfile& profile, MoveSink& sink,
              const TextTable& texts);
  ~GcodeReader();
  GcodeReader(const GcodeReader&) = delete;
  GcodeReader& operator=(const GcodeReader&) = delete;

  // The next block to execute; nothing at the end of the program text or of the main
  // program (M2/M30 are left to the executor, which then stops asking). A block that
  // carries nothing (a comment, an empty or a deleted line) is not returned.
  std::optional<ParsedBlock> next();

  ProgramParameters& parameters();
  // Blocks read so far, control flow included: a loop that never ends is stopped by its
  // caller's budget.
  int64_t blocksRead() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo
