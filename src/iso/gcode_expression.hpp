#pragma once

// The expressions of the world's dialects, for the block reader alone: ISO and RS274NGC
// ([ ] expressions, # parameters) over a line already cleaned of its blanks and comments and
// put in upper case, and Siemens ((...) expressions, R parameters, DEF variables) over a
// line in upper case whose blanks separate words.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo {

enum class ExpressionProblem : uint8_t {
  Unreadable,   // a construct that cannot be read (the construct is named)
  TooDeep,      // nesting beyond kMaxExpressionDepth
  Calculation,  // a division by zero, a root of a negative number, a result beyond a double
  OutOfRange,   // a number that does not fit a double, a parameter number beyond the range
};

inline constexpr int32_t kMaxExpressionDepth = 64;
// #0..#99999: Fanuc's locals, commons and system variables, RS274NGC's #1..#5602.
inline constexpr int32_t kMaxParameterNumber = 99999;
inline constexpr size_t kMaxParameterName = 255;

// A parameter as a program names it: #12, #<name>, R12 or a DEF name.
struct ParameterRef {
  int32_t number = -1;  // when the name is empty
  std::string name;     // in lower case
};

// What an expression reads and what it says it could not do.
class ExpressionHost {
 public:
  virtual ~ExpressionHost() = default;
  virtual double readParameter(const ParameterRef& ref) = 0;
  virtual bool parameterExists(const ParameterRef& ref) = 0;
  virtual void expressionProblem(ExpressionProblem problem, std::string_view construct) = 0;
  // Siemens: a name that stands for a variable (DEF, R parameters are not asked).
  virtual bool isVariable(std::string_view /*name*/) { return false; }
};

// ISO / RS274NGC. `code` is the cleaned line; each reader moves `pos` past what it read and
// gives nothing when it could not read it (the host was told).
class BracketExpressions {
 public:
  BracketExpressions(std::string_view code, ExpressionHost& host) : code_(code), host_(host) {}

  // A word's value: a number, [expression], #parameter, a function, each with unary signs.
  std::optional<double> value(size_t& pos);
  // A whole expression with binary operators (the right side of a Fanuc assignment, an
  // argument of an O-word call when written without brackets).
  std::optional<double> expression(size_t& pos);
  // "#..." at pos: the parameter it names (#12, #<name>, #[expr], ##12).
  std::optional<ParameterRef> parameter(size_t& pos);

 private:
  std::optional<double> binary(size_t& pos, int level, int depth);
  std::optional<double> unary(size_t& pos, int depth);
  std::optional<double> primary(size_t& pos, int depth);
  std::optional<double> bracketed(size_t& pos, int depth);
  std::optional<ParameterRef> parameterAt(size_t& pos, int depth);
  std::optional<double> function(size_t& pos, std::string_view name, int depth);
  std::optional<double> fail(ExpressionProblem problem, size_t from);

  std::string_view code_;
  ExpressionHost& host_;
};

// Siemens: numbers, R parameters, DEF variables, ( ), + - * / DIV MOD, == <> < > <= >=,
// AND OR XOR NOT, SIN COS TAN ASIN ACOS ATAN2 SQRT ABS POT TRUNC ROUND LN EXP MINVAL MAXVAL.
// Blanks between the parts of an expression are allowed; an expression ends at a blank
// followed by something that cannot continue it, at "," or at an unmatched ")".
class SiemensExpressions {
 public:
  SiemensExpressions(std::string_view code, ExpressionHost& host) : code_(code), host_(host) {}
  std::optional<double> expression(size_t& pos);

 private:
  std::optional<double> binary(size_t& pos, int level, int depth);
  std::optional<double> unary(size_t& pos, int depth);
  std::optional<double> primary(size_t& pos, int depth);
  std::optional<double> fail(ExpressionProblem problem, size_t from);
  void skipBlanks(size_t& pos) const;

  std::string_view code_;
  ExpressionHost& host_;
};

// Reads an unsigned number at pos (digits with at most one "."): nothing when there is none
// or it is beyond a double.
std::optional<double> readPlainNumber(std::string_view code, size_t& pos, bool& outOfRange);

}  // namespace tarvelo
