#include "iso/gcode_expression.hpp"

#include <charconv>
#include <cmath>
#include <numbers>

namespace tarvelo {

namespace {

constexpr double kDegree = std::numbers::pi / 180;
// RS274NGC compares with this tolerance (TOLERANCE_EQUAL of LinuxCNC).
constexpr double kEqualTolerance = 0.0001;
constexpr size_t kConstructLength = 40;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isNameChar(char c) {
  return isLetter(c) || isDigit(c) || c == '_';
}

enum class Op : uint8_t {
  None,
  Power,
  Times,
  Divide,
  Modulo,
  IntDivide,
  Plus,
  Minus,
  Eq,
  Ne,
  Gt,
  Ge,
  Lt,
  Le,
  And,
  Or,
  Xor,
};

bool startsWith(std::string_view code, size_t pos, std::string_view word) {
  return code.substr(pos, word.size()) == word;
}

// A keyword operator of Siemens stands alone: "MOD" in "MODE" is not one.
bool keywordAt(std::string_view code, size_t pos, std::string_view word) {
  return startsWith(code, pos, word) &&
         (pos + word.size() >= code.size() || !isNameChar(code[pos + word.size()]));
}

double truthOf(bool b) {
  return b ? 1.0 : 0.0;
}

// The result of an operator; `bad` when it has none (the caller says so and takes 0).
double apply(Op op, double a, double b, bool& bad) {
  double r = 0;
  switch (op) {
    case Op::Power:
      r = std::pow(a, b);
      break;
    case Op::Times:
      r = a * b;
      break;
    case Op::Divide:
      if (b == 0) {
        bad = true;
        return 0;
      }
      r = a / b;
      break;
    case Op::IntDivide:
      if (b == 0) {
        bad = true;
        return 0;
      }
      r = std::trunc(a / b);
      break;
    case Op::Modulo:
      if (b == 0) {
        bad = true;
        return 0;
      }
      // RS274NGC: the result has the sign of the divisor's absolute value (always >= 0).
      r = std::fmod(a, b);
      if (r < 0) r += std::fabs(b);
      break;
    case Op::Plus:
      r = a + b;
      break;
    case Op::Minus:
      r = a - b;
      break;
    case Op::Eq:
      r = truthOf(std::fabs(a - b) < kEqualTolerance);
      break;
    case Op::Ne:
      r = truthOf(std::fabs(a - b) >= kEqualTolerance);
      break;
    case Op::Gt:
      r = truthOf(a > b);
      break;
    case Op::Ge:
      r = truthOf(a >= b);
      break;
    case Op::Lt:
      r = truthOf(a < b);
      break;
    case Op::Le:
      r = truthOf(a <= b);
      break;
    case Op::And:
      r = truthOf(a != 0 && b != 0);
      break;
    case Op::Or:
      r = truthOf(a != 0 || b != 0);
      break;
    case Op::Xor:
      r = truthOf((a != 0) != (b != 0));
      break;
    case Op::None:
      break;
  }
  if (!std::isfinite(r)) {
    bad = true;
    return 0;
  }
  return r;
}

// The functions of one argument both families share; `bad` when out of the domain.
bool unaryFunction(std::string_view name, double x, double& r, bool& bad) {
  if (name == "SIN") {
    r = std::sin(x * kDegree);
  } else if (name == "COS") {
    r = std::cos(x * kDegree);
  } else if (name == "TAN") {
    r = std::tan(x * kDegree);
  } else if (name == "ASIN") {
    if (x < -1 || x > 1) bad = true;
    r = bad ? 0 : std::asin(x) / kDegree;
  } else if (name == "ACOS") {
    if (x < -1 || x > 1) bad = true;
    r = bad ? 0 : std::acos(x) / kDegree;
  } else if (name == "ATAN") {
    r = std::atan(x) / kDegree;
  } else if (name == "SQRT" || name == "SQR") {
    if (x < 0) bad = true;
    r = bad ? 0 : std::sqrt(x);
  } else if (name == "ABS") {
    r = std::fabs(x);
  } else if (name == "ROUND") {
    r = std::round(x);
  } else if (name == "FIX") {
    r = std::floor(x);
  } else if (name == "FUP" || name == "ROUNDUP") {
    r = std::ceil(x);
  } else if (name == "TRUNC") {
    r = std::trunc(x);
  } else if (name == "LN") {
    if (x <= 0) bad = true;
    r = bad ? 0 : std::log(x);
  } else if (name == "EXP") {
    r = std::exp(x);
  } else if (name == "POT") {
    r = x * x;
  } else {
    return false;
  }
  if (!std::isfinite(r)) {
    bad = true;
    r = 0;
  }
  return true;
}

}  // namespace

std::optional<double> readPlainNumber(std::string_view code, size_t& pos, bool& outOfRange) {
  outOfRange = false;
  const size_t start = pos;
  size_t end = pos;
  bool digits = false;
  while (end < code.size() && isDigit(code[end])) {
    ++end;
    digits = true;
  }
  if (end < code.size() && code[end] == '.') {
    ++end;
    while (end < code.size() && isDigit(code[end])) {
      ++end;
      digits = true;
    }
  }
  if (!digits) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(code.data() + start, code.data() + end, value);
  pos = end;
  if (result.ec != std::errc() || !std::isfinite(value)) {
    // Beyond a double: too large when a digit before the point is not 0, else too small
    // to be anything but 0.
    bool large = false;
    for (size_t i = start; i < end && code[i] != '.'; ++i)
      large = large || code[i] != '0';
    if (result.ec == std::errc::result_out_of_range && !large) return 0.0;
    outOfRange = true;
    return std::nullopt;
  }
  return value;
}

// ---------------------------------------------------------------------------------------
// ISO / RS274NGC

std::optional<double> BracketExpressions::fail(ExpressionProblem problem, size_t from) {
  host_.expressionProblem(problem, code_.substr(std::min(from, code_.size()), kConstructLength));
  return std::nullopt;
}

std::optional<double> BracketExpressions::value(size_t& pos) {
  return unary(pos, 0);
}

std::optional<double> BracketExpressions::expression(size_t& pos) {
  return binary(pos, 0, 0);
}

std::optional<ParameterRef> BracketExpressions::parameter(size_t& pos) {
  return parameterAt(pos, 0);
}

namespace {

// The binary operator of precedence `level` at pos, lowest level first:
// AND OR XOR; EQ NE GT GE LT LE; + -; * / MOD; **.
Op bracketOperator(std::string_view code, size_t pos, int level, size_t& length) {
  struct Entry {
    std::string_view text;
    Op op;
    int level;
  };
  static constexpr Entry kOperators[] = {
      {"AND", Op::And, 0}, {"OR", Op::Or, 0},    {"XOR", Op::Xor, 0},    {"EQ", Op::Eq, 1},
      {"NE", Op::Ne, 1},   {"GT", Op::Gt, 1},    {"GE", Op::Ge, 1},      {"LT", Op::Lt, 1},
      {"LE", Op::Le, 1},   {"+", Op::Plus, 2},   {"-", Op::Minus, 2},    {"**", Op::Power, 4},
      {"*", Op::Times, 3}, {"/", Op::Divide, 3}, {"MOD", Op::Modulo, 3},
  };
  for (const Entry& e : kOperators) {
    if (startsWith(code, pos, e.text)) {
      if (e.level != level) return Op::None;  // the first match is the operator there
      length = e.text.size();
      return e.op;
    }
  }
  return Op::None;
}

}  // namespace

std::optional<double> BracketExpressions::binary(size_t& pos, int level, int depth) {
  if (level > 4) return unary(pos, depth);
  const size_t start = pos;
  auto left = binary(pos, level + 1, depth);
  if (!left) return std::nullopt;
  for (;;) {
    size_t length = 0;
    const Op op = bracketOperator(code_, pos, level, length);
    if (op == Op::None) return left;
    pos += length;
    const auto right = binary(pos, level + 1, depth);
    if (!right) return std::nullopt;
    bool bad = false;
    left = apply(op, *left, *right, bad);
    if (bad)
      host_.expressionProblem(ExpressionProblem::Calculation,
                              code_.substr(start, std::min(pos - start, kConstructLength)));
  }
}

std::optional<double> BracketExpressions::unary(size_t& pos, int depth) {
  if (depth > kMaxExpressionDepth) return fail(ExpressionProblem::TooDeep, pos);
  if (pos < code_.size() && (code_[pos] == '-' || code_[pos] == '+')) {
    const bool minus = code_[pos] == '-';
    ++pos;
    const auto v = unary(pos, depth + 1);
    if (!v) return std::nullopt;
    return minus ? -*v : *v;
  }
  return primary(pos, depth);
}

std::optional<double> BracketExpressions::bracketed(size_t& pos, int depth) {
  const size_t start = pos;
  if (pos >= code_.size() || code_[pos] != '[') return fail(ExpressionProblem::Unreadable, pos);
  ++pos;
  const auto v = binary(pos, 0, depth + 1);
  if (!v) return std::nullopt;
  if (pos >= code_.size() || code_[pos] != ']') return fail(ExpressionProblem::Unreadable, start);
  ++pos;
  return v;
}

std::optional<double> BracketExpressions::primary(size_t& pos, int depth) {
  if (depth > kMaxExpressionDepth) return fail(ExpressionProblem::TooDeep, pos);
  if (pos >= code_.size()) return fail(ExpressionProblem::Unreadable, pos > 0 ? pos - 1 : pos);
  const char c = code_[pos];
  if (c == '[') return bracketed(pos, depth + 1);
  if (c == '#') {
    const auto ref = parameterAt(pos, depth + 1);
    if (!ref) return std::nullopt;
    return host_.readParameter(*ref);
  }
  if (isDigit(c) || c == '.') {
    const size_t start = pos;
    bool outOfRange = false;
    const auto v = readPlainNumber(code_, pos, outOfRange);
    if (!v)
      return fail(outOfRange ? ExpressionProblem::OutOfRange : ExpressionProblem::Unreadable,
                  start);
    return v;
  }
  if (isLetter(c)) {
    size_t end = pos;
    while (end < code_.size() && isLetter(code_[end]))
      ++end;
    const std::string_view name = code_.substr(pos, end - pos);
    const size_t start = pos;
    if (end < code_.size() && code_[end] == '[') {
      pos = end;
      return function(pos, name, depth + 1);
    }
    return fail(ExpressionProblem::Unreadable, start);
  }
  return fail(ExpressionProblem::Unreadable, pos);
}

std::optional<double> BracketExpressions::function(size_t& pos, std::string_view name, int depth) {
  const size_t start = pos - name.size();
  if (name == "EXISTS") {
    // EXISTS[#<name>]
    ++pos;
    if (pos >= code_.size() || code_[pos] != '#') return fail(ExpressionProblem::Unreadable, start);
    const auto ref = parameterAt(pos, depth + 1);
    if (!ref) return std::nullopt;
    if (pos >= code_.size() || code_[pos] != ']') return fail(ExpressionProblem::Unreadable, start);
    ++pos;
    return truthOf(host_.parameterExists(*ref));
  }
  // Fanuc writes the two arguments of ATAN and POW as [a,b], RS274NGC ATAN as [a]/[b].
  ++pos;
  const auto first = binary(pos, 0, depth + 1);
  if (!first) return std::nullopt;
  std::optional<double> second;
  if (pos < code_.size() && code_[pos] == ',') {
    ++pos;
    second = binary(pos, 0, depth + 1);
    if (!second) return std::nullopt;
  }
  if (pos >= code_.size() || code_[pos] != ']') return fail(ExpressionProblem::Unreadable, start);
  ++pos;
  if (name == "ATAN" && !second && startsWith(code_, pos, "/[")) {
    ++pos;
    second = bracketed(pos, depth + 1);
    if (!second) return std::nullopt;
  }
  const std::string_view construct = code_.substr(start, std::min(pos - start, kConstructLength));
  bool bad = false;
  double r = 0;
  if (second) {
    if (name == "ATAN") {
      r = std::atan2(*first, *second) / kDegree;
    } else if (name == "POW") {
      r = std::pow(*first, *second);
      if (!std::isfinite(r)) {
        bad = true;
        r = 0;
      }
    } else {
      return fail(ExpressionProblem::Unreadable, start);
    }
  } else if (!unaryFunction(name, *first, r, bad)) {
    return fail(ExpressionProblem::Unreadable, start);
  }
  if (bad) host_.expressionProblem(ExpressionProblem::Calculation, construct);
  return r;
}

std::optional<ParameterRef> BracketExpressions::parameterAt(size_t& pos, int depth) {
  const size_t start = pos;
  if (depth > kMaxExpressionDepth) {
    fail(ExpressionProblem::TooDeep, pos);
    return std::nullopt;
  }
  ++pos;  // '#'
  if (pos >= code_.size()) {
    fail(ExpressionProblem::Unreadable, start);
    return std::nullopt;
  }
  ParameterRef ref;
  const char c = code_[pos];
  if (c == '<') {
    const size_t close = code_.find('>', pos + 1);
    if (close == std::string_view::npos || close == pos + 1 ||
        close - pos - 1 > kMaxParameterName) {
      fail(ExpressionProblem::Unreadable, start);
      return std::nullopt;
    }
    ref.name.reserve(close - pos - 1);
    for (size_t i = pos + 1; i < close; ++i) {
      const char n = code_[i];
      ref.name.push_back(n >= 'A' && n <= 'Z' ? static_cast<char>(n - 'A' + 'a') : n);
    }
    pos = close + 1;
    return ref;
  }
  std::optional<double> number;
  if (isDigit(c)) {
    size_t end = pos;
    while (end < code_.size() && isDigit(code_[end]))
      ++end;
    if (end - pos > 9) {
      pos = end;
      fail(ExpressionProblem::OutOfRange, start);
      return std::nullopt;
    }
    int32_t n = 0;
    std::from_chars(code_.data() + pos, code_.data() + end, n);
    pos = end;
    number = n;
  } else if (c == '[') {
    number = bracketed(pos, depth + 1);
    if (!number) return std::nullopt;
  } else if (c == '#') {
    const auto inner = parameterAt(pos, depth + 1);
    if (!inner) return std::nullopt;
    number = host_.readParameter(*inner);
  } else {
    fail(ExpressionProblem::Unreadable, start);
    return std::nullopt;
  }
  const double rounded = std::round(*number);
  if (!(rounded >= 0 && rounded <= kMaxParameterNumber)) {
    fail(ExpressionProblem::OutOfRange, start);
    return std::nullopt;
  }
  ref.number = static_cast<int32_t>(rounded);
  return ref;
}

// ---------------------------------------------------------------------------------------
// Siemens

std::optional<double> SiemensExpressions::fail(ExpressionProblem problem, size_t from) {
  host_.expressionProblem(problem, code_.substr(std::min(from, code_.size()), kConstructLength));
  return std::nullopt;
}

void SiemensExpressions::skipBlanks(size_t& pos) const {
  while (pos < code_.size() && (code_[pos] == ' ' || code_[pos] == '\t'))
    ++pos;
}

std::optional<double> SiemensExpressions::expression(size_t& pos) {
  skipBlanks(pos);
  return binary(pos, 0, 0);
}

namespace {

// Lowest level first: OR XOR; AND; == <> <= >= < >; + -; * / DIV MOD.
Op siemensOperator(std::string_view code, size_t pos, int level, size_t& length) {
  struct Entry {
    std::string_view text;
    Op op;
    int level;
    bool keyword;
  };
  static constexpr Entry kOperators[] = {
      {"OR", Op::Or, 0, true},     {"XOR", Op::Xor, 0, true},       {"AND", Op::And, 1, true},
      {"==", Op::Eq, 2, false},    {"<>", Op::Ne, 2, false},        {"<=", Op::Le, 2, false},
      {">=", Op::Ge, 2, false},    {"<", Op::Lt, 2, false},         {">", Op::Gt, 2, false},
      {"+", Op::Plus, 3, false},   {"-", Op::Minus, 3, false},      {"*", Op::Times, 4, false},
      {"/", Op::Divide, 4, false}, {"DIV", Op::IntDivide, 4, true}, {"MOD", Op::Modulo, 4, true},
  };
  for (const Entry& e : kOperators) {
    const bool here = e.keyword ? keywordAt(code, pos, e.text) : startsWith(code, pos, e.text);
    if (here) {
      if (e.level != level) return Op::None;
      length = e.text.size();
      return e.op;
    }
  }
  return Op::None;
}

}  // namespace

std::optional<double> SiemensExpressions::binary(size_t& pos, int level, int depth) {
  if (level > 4) return unary(pos, depth);
  const size_t start = pos;
  auto left = binary(pos, level + 1, depth);
  if (!left) return std::nullopt;
  for (;;) {
    size_t at = pos;
    skipBlanks(at);
    size_t length = 0;
    const Op op = siemensOperator(code_, at, level, length);
    if (op == Op::None) return left;  // the blanks stay: they may end the expression
    pos = at + length;
    skipBlanks(pos);
    const auto right = binary(pos, level + 1, depth);
    if (!right) return std::nullopt;
    bool bad = false;
    left = apply(op, *left, *right, bad);
    if (bad)
      host_.expressionProblem(ExpressionProblem::Calculation,
                              code_.substr(start, std::min(pos - start, kConstructLength)));
  }
}

std::optional<double> SiemensExpressions::unary(size_t& pos, int depth) {
  if (depth > kMaxExpressionDepth) return fail(ExpressionProblem::TooDeep, pos);
  skipBlanks(pos);
  if (pos < code_.size() && (code_[pos] == '-' || code_[pos] == '+')) {
    const bool minus = code_[pos] == '-';
    ++pos;
    const auto v = unary(pos, depth + 1);
    if (!v) return std::nullopt;
    return minus ? -*v : *v;
  }
  if (keywordAt(code_, pos, "NOT")) {
    pos += 3;
    const auto v = unary(pos, depth + 1);
    if (!v) return std::nullopt;
    return truthOf(*v == 0);
  }
  return primary(pos, depth);
}

std::optional<double> SiemensExpressions::primary(size_t& pos, int depth) {
  if (depth > kMaxExpressionDepth) return fail(ExpressionProblem::TooDeep, pos);
  skipBlanks(pos);
  if (pos >= code_.size()) return fail(ExpressionProblem::Unreadable, pos > 0 ? pos - 1 : pos);
  const size_t start = pos;
  const char c = code_[pos];
  if (c == '(') {
    ++pos;
    const auto v = binary(pos, 0, depth + 1);
    if (!v) return std::nullopt;
    skipBlanks(pos);
    if (pos >= code_.size() || code_[pos] != ')') return fail(ExpressionProblem::Unreadable, start);
    ++pos;
    return v;
  }
  if (isDigit(c) || c == '.') {
    bool outOfRange = false;
    const auto v = readPlainNumber(code_, pos, outOfRange);
    if (!v)
      return fail(outOfRange ? ExpressionProblem::OutOfRange : ExpressionProblem::Unreadable,
                  start);
    // Siemens allows an exponent written EX: 1.5EX3.
    if (startsWith(code_, pos, "EX") && pos + 2 < code_.size() &&
        (isDigit(code_[pos + 2]) || code_[pos + 2] == '-' || code_[pos + 2] == '+')) {
      size_t e = pos + 2;
      const bool negative = code_[e] == '-';
      if (code_[e] == '-' || code_[e] == '+') ++e;
      int exponent = 0;
      while (e < code_.size() && isDigit(code_[e])) {
        if (exponent < 1000) exponent = exponent * 10 + (code_[e] - '0');
        ++e;
      }
      pos = e;
      const double r = *v * std::pow(10.0, negative ? -exponent : exponent);
      if (!std::isfinite(r)) return fail(ExpressionProblem::OutOfRange, start);
      return r;
    }
    return v;
  }
  if (c == '$') return fail(ExpressionProblem::Unreadable, start);
  if (!(isLetter(c) || c == '_')) return fail(ExpressionProblem::Unreadable, start);
  size_t end = pos;
  while (end < code_.size() && isNameChar(code_[end]))
    ++end;
  const std::string_view name = code_.substr(pos, end - pos);
  if (name.size() > kMaxParameterName) return fail(ExpressionProblem::Unreadable, start);
  size_t after = end;
  skipBlanks(after);
  if (after < code_.size() && code_[after] == '(') {
    pos = after + 1;
    std::optional<double> args[2];
    int count = 0;
    for (;;) {
      const auto v = binary(pos, 0, depth + 1);
      if (!v) return std::nullopt;
      if (count < 2) args[count] = v;
      ++count;
      skipBlanks(pos);
      if (pos < code_.size() && code_[pos] == ',') {
        ++pos;
        continue;
      }
      break;
    }
    if (pos >= code_.size() || code_[pos] != ')') return fail(ExpressionProblem::Unreadable, start);
    ++pos;
    const std::string_view construct = code_.substr(start, std::min(pos - start, kConstructLength));
    bool bad = false;
    double r = 0;
    if (count == 2 && name == "ATAN2") {
      r = std::atan2(*args[0], *args[1]) / kDegree;
    } else if (count == 2 && name == "POT") {
      r = std::pow(*args[0], *args[1]);
    } else if (count == 2 && name == "MINVAL") {
      r = std::min(*args[0], *args[1]);
    } else if (count == 2 && name == "MAXVAL") {
      r = std::max(*args[0], *args[1]);
    } else if (count != 1 || !unaryFunction(name, *args[0], r, bad)) {
      return fail(ExpressionProblem::Unreadable, start);
    }
    if (!std::isfinite(r)) {
      bad = true;
      r = 0;
    }
    if (bad) host_.expressionProblem(ExpressionProblem::Calculation, construct);
    return r;
  }
  pos = end;
  if (name == "TRUE") return 1.0;
  if (name == "FALSE") return 0.0;
  ParameterRef ref;
  if (name.size() >= 2 && name[0] == 'R' && isDigit(name[1])) {
    bool allDigits = true;
    for (size_t i = 1; i < name.size(); ++i)
      allDigits = allDigits && isDigit(name[i]);
    if (allDigits) {
      if (name.size() > 6) return fail(ExpressionProblem::OutOfRange, start);
      int32_t n = 0;
      std::from_chars(name.data() + 1, name.data() + name.size(), n);
      ref.number = n;
      return host_.readParameter(ref);
    }
  }
  ref.name.reserve(name.size());
  for (const char n : name)
    ref.name.push_back(n >= 'A' && n <= 'Z' ? static_cast<char>(n - 'A' + 'a') : n);
  return host_.readParameter(ref);
}

}  // namespace tarvelo
