#pragma once

// The inside of GcodeReader, shared by its two source files: gcode_reader.cpp (the program
// units, the calls, ISO and RS274NGC) and gcode_reader_siemens.cpp (Siemens 840D).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "iso/gcode_block.hpp"
#include "iso/gcode_expression.hpp"

namespace tarvelo {

namespace gcode_reader {

// The character classes every part of the reader asks about (lines come without their
// breaks, so a blank is a space or a tab in practice).
inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
inline bool isUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
inline bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Texts of the reader (22000-22049).
inline constexpr int32_t kTextUnreadable = 22000;
inline constexpr int32_t kTextUnsetParameter = 22001;
inline constexpr int32_t kTextTwice = 22002;
inline constexpr int32_t kTextOpenComment = 22003;
inline constexpr int32_t kTextCalculation = 22004;
inline constexpr int32_t kTextTooDeep = 22005;
inline constexpr int32_t kTextOutOfRange = 22006;
inline constexpr int32_t kTextNoSubProgram = 22007;
inline constexpr int32_t kTextCallsTooDeep = 22008;
inline constexpr int32_t kTextNoJumpTarget = 22009;
inline constexpr int32_t kTextNoOpening = 22010;
inline constexpr int32_t kTextNoEnd = 22011;
inline constexpr int32_t kTextEndInMain = 22012;
inline constexpr int32_t kTextEndlessLoop = 22013;
inline constexpr int32_t kTextUnsupported = 22014;
inline constexpr int32_t kTextUndeclared = 22015;
inline constexpr int32_t kTextNextProgram = 22016;

// Bounds against hostile programs.
inline constexpr size_t kMaxWarnings = 1000;    // distinct warnings said; then no more
inline constexpr size_t kConstructLength = 40;  // characters of a construct in a warning
inline constexpr size_t kMaxCallDepth = 64;     // nested sub-program calls
inline constexpr size_t kMaxUnits = 256;        // sub-program files loaded
inline constexpr int64_t kMaxLinesWithoutBlock = 1'000'000;  // in one call of next()
inline constexpr int32_t kMaxCallArguments = 30;             // RS274NGC #1..#30
inline constexpr int64_t kMaxRepeats = 1'000'000'000;

// An RS274NGC O-word keyword.
enum class OKeyword : uint8_t {
  None,
  Sub,
  Endsub,
  Call,
  Return,
  If,
  Elseif,
  Else,
  Endif,
  While,
  Endwhile,
  Do,
  Break,
  Continue,
  Repeat,
  Endrepeat,
};

struct OLine {
  int32_t line = 0;
  OKeyword keyword = OKeyword::None;
  bool closesDo = false;  // a "while" that ends a "do" loop
};

// What a line is for the control flow, found once when its unit is loaded.
enum class LineKind : uint8_t {
  Plain,
  ProgramNumber,  // ISO O1234 (or :1234)
  FanucWhile,     // WHILE [..] DOm (or DOm alone), arg = m
  FanucEnd,       // ENDm, arg = m
  SiemensIf,
  SiemensElse,
  SiemensEndif,
  SiemensWhile,
  SiemensEndwhile,
  SiemensFor,
  SiemensEndfor,
  SiemensRepeat,
  SiemensUntil,
  SiemensLoop,
  SiemensEndloop,
};

struct LineMark {
  LineKind kind = LineKind::Plain;
  int32_t arg = 0;
};

// One program text: the main program or a sub-program file.
struct Unit {
  std::string name;  // empty for the main program
  std::vector<ProgramLineText> lines;
  std::vector<LineMark> marks;  // one per line
  // RS274NGC: the O-word lines of each label ("100", "<name>"), in line order.
  std::unordered_map<std::string, std::vector<OLine>> oLines;
  // ISO: the line of each program number's O block.
  std::unordered_map<int64_t, int32_t> programs;
  // N numbers (ISO GOTO, M99 P, Siemens GOTOF N..) and Siemens labels, in line order.
  std::unordered_map<int64_t, std::vector<int32_t>> nNumbers;
  std::unordered_map<std::string, std::vector<int32_t>> labels;
  // Pairs of lines of a structure: Fanuc WHILE/END, Siemens IF/ELSE/ENDIF... (both ways).
  std::unordered_map<int32_t, int32_t> partner;
  // The O block that starts the unit before any other block (ISO): its own number.
  int32_t firstProgramLine = -1;
  // A "%" line after the first block ends the text: nothing from it on is read.
  int32_t endLine = 0;
};

enum class FrameKind : uint8_t { Main, Rs274Call, M98, G65, SiemensCall };

struct Frame {
  FrameKind kind = FrameKind::Main;
  size_t unit = 0;
  int32_t bodyStart = 0;  // where a repeat of the body starts again
  size_t returnUnit = 0;
  int32_t returnLine = 0;
  int64_t repeatsLeft = 0;           // runs of the body still to come after this one
  std::optional<int64_t> returnToN;  // M99 Pn
  std::vector<std::pair<int32_t, std::optional<double>>> savedNumbered;
  std::vector<std::pair<std::string, double>> savedNamed;
  bool namedScope = false;  // the names without "_" are local to the call
  // RS274NGC repeat counts and Siemens FOR ends, by the line of their loop.
  std::map<int32_t, double> loopValues;
  std::map<int32_t, ParameterRef> loopVariables;  // Siemens FOR variables
};

// What a block asks to do after it was handed on: a call, a return, a jump.
struct Pending {
  enum class Kind : uint8_t { None, CallM98, CallG65, CallSiemens, Return, Jump, End };
  Kind kind = Kind::None;
  std::string target;  // a sub-program's name, a label
  int64_t number = 0;  // a program number, an N number
  int64_t repeats = 1;
  std::vector<std::pair<int32_t, double>> arguments;  // G65: #n = value
  int32_t jumpDirection = 0;                          // Siemens: 1 forward, -1 backward, 0 both
  bool quiet = false;  // GOTOC: no warning when the target is missing
  std::optional<int64_t> returnToN;
};

// A Siemens line: upper case outside strings, without its ";" comment, blanks kept.
std::string cleanSiemensLine(std::string_view text);

std::string lowerCase(std::string_view text);
std::string_view trimmed(std::string_view text);  // without blanks, tabs, CR, LF around it

// One line of ISO or RS274NGC with its comments taken out and its blanks removed.
struct IsoLine {
  std::string code;  // upper case
  std::optional<std::string> message;
  bool percent = false;  // a "%" line
  std::optional<std::string> openComment;
};

IsoLine cleanIsoLine(std::string_view text, bool semicolonComments);

// The N number at pos (N10, N10.5), skipped; its whole part when it has one.
std::optional<int64_t> skipNNumber(std::string_view code, size_t& pos);
// A whole number of at most 15 digits at pos.
std::optional<int64_t> readInteger(std::string_view code, size_t& pos);
// The upper-case letters from pos.
std::string_view letters(std::string_view code, size_t pos);

// The O-word at pos of an RS274NGC line: its label ("100", "<NAME>") and keyword.
struct OWord {
  std::string label;
  OKeyword keyword = OKeyword::None;
  size_t after = 0;  // the position after the keyword
  std::string keywordText;
};

std::optional<OWord> readOWord(std::string_view code, size_t pos);

// At most `length` bytes of a text, not cut inside a UTF-8 character.
std::string shortened(std::string_view text, size_t length = kConstructLength);

}  // namespace gcode_reader

struct GcodeReader::Impl : ExpressionHost {
  Impl(std::vector<ProgramLineText> lines, const DialectProfile& profile, MoveSink& sink,
       const TextTable& texts);

  const DialectProfile profile;
  MoveSink& sink;
  const TextTable& texts;
  ProgramParameters parameters;
  int64_t blocks = 0;

  std::vector<std::unique_ptr<gcode_reader::Unit>> units;
  std::map<std::string, std::optional<size_t>> files;  // loaded files by name (none: missing)
  std::vector<gcode_reader::Frame> frames;
  size_t unit = 0;
  int32_t line = 0;
  bool ended = false;
  bool jumpedToBranch = false;  // the next line is an RS274NGC elseif/else reached by a jump
  bool arrivedByJump = false;   // the line being read is one
  gcode_reader::Pending pending;

  const ProgramLineText* current = nullptr;
  std::set<std::string> warned;

  // --- warnings and the ExpressionHost
  int32_t lineNumber() const { return current ? current->number : 0; }
  void warn(int32_t id, std::string_view construct);
  void warn(int32_t id, std::string_view construct, std::string_view third);
  double readParameter(const ParameterRef& ref) override;
  bool parameterExists(const ParameterRef& ref) override;
  void expressionProblem(ExpressionProblem problem, std::string_view construct) override;
  bool isVariable(std::string_view name) override;
  void assign(const ParameterRef& ref, double value);

  // --- the flow
  std::optional<ParsedBlock> next();
  void runPending();
  std::optional<ParsedBlock> readLine(const ProgramLineText& text);
  gcode_reader::Unit& currentUnit() { return *units[unit]; }
  gcode_reader::Frame& frame() { return frames.back(); }
  void endOfUnit();
  bool returnFromCall(std::optional<int64_t> returnToN = std::nullopt);
  bool pushFrame(gcode_reader::Frame frame, std::string_view construct);
  std::optional<size_t> loadFile(const std::string& name);
  void scan(gcode_reader::Unit& u);
  void jumpToN(int64_t n, std::string_view construct, int32_t direction, bool quiet);
  static bool carriesSomething(const ParsedBlock& b);

  // --- ISO and RS274NGC
  std::optional<ParsedBlock> readIsoLine(const ProgramLineText& text);
  bool fanucStatement(std::string_view code, size_t pos);
  bool oWordStatement(std::string_view code, size_t pos);
  void readWords(std::string_view code, size_t pos, ParsedBlock& block,
                 std::vector<std::pair<char, double>>* raw);
  void setWord(ParsedBlock& block, char letter, double value, std::string_view construct);
  void isoCallsOf(ParsedBlock& block, const std::vector<std::pair<char, double>>& raw);
  void callProgramNumber(int64_t number, int64_t repeats, gcode_reader::FrameKind kind,
                         const std::vector<std::pair<int32_t, double>>& arguments,
                         std::string_view construct);
  void callOWord(const std::string& label, const std::vector<double>& arguments,
                 std::string_view construct);
  std::optional<gcode_reader::OLine> nextOLine(const std::string& label, int32_t after,
                                               std::initializer_list<gcode_reader::OKeyword> kinds);
  std::optional<gcode_reader::OLine> previousOLine(
      const std::string& label, int32_t before,
      std::initializer_list<gcode_reader::OKeyword> kinds);

  // --- Siemens
  std::optional<ParsedBlock> readSiemensLine(const ProgramLineText& text);
  bool siemensStatement(std::string_view code, size_t pos);
  void siemensWords(std::string_view code, size_t pos, ParsedBlock& block);
  void siemensJump(std::string_view target, int32_t direction, bool quiet);
  void siemensCall(const std::string& name, int64_t repeats, std::string_view construct);
};

}  // namespace tarvelo
